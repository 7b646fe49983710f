/*
 * Loads one module, starts it and runs the loop that redraws the current view, acts on held keys
 * and takes one key code, until the quit flag is set, playing ends or Esc is pressed. Position
 * keys write straight into the player's own variables, and PlayMoved marks such a move only while
 * a loop limit is set. Movement and volume keys are polled from KeyDown, while channel toggles,
 * the view change and Esc come as key codes.
 */
#include "main/play_module.h"

#include "graphics/vga_mode.h"
#include "input/keyboard.h"
#include "input/timer_services.h"
#include "main/banner.h"
#include "main/scope_view.h"
#include "main/spectrum_view.h"
#include "main/text_view.h"
#include "platform/core/cpu.h"
#include "platform/rtl/console.h"
#include "player/loop_limit.h"
#include "player/player_control.h"
#include "player/player_state.h"
#include "song/mod_loader.h"
#include "song/mod_record.h"
#include "ultrasound/gf1_registers.h"
#include "util/int1c.h"

uint16_t ViewMode = 0;
uint8_t FirstShownChannel = 0;

namespace {

constexpr uint8_t ScanPageDown = 0x51, ScanPageUp = 0x49, ScanUp = 0x48, ScanDown = 0x50,
                  ScanLeft = 0x4B, ScanRight = 0x4D, ScanKeypadPlus = 0x4E, ScanKeypadMinus = 0x4A;
constexpr uint8_t KeyEnter = 0x0D, KeyEsc = 0x1B;
constexpr uint16_t PositionWait = 100, RowWait = 50;
constexpr uint16_t LastRowByKey = 62;
constexpr uint16_t MaxSongLength = 128;

// The last song position the position keys reach: within the 128 orders, 0 for an empty song.
uint16_t LastPosition() {
  // A length of 130 is cut to 128 and gives 127. Zero is handled apart because 0 - 1 would wrap to
  // 65535 in the unsigned result.
  const uint16_t Length = Mod().SongLength > MaxSongLength ? MaxSongLength : Mod().SongLength;
  return Length == 0 ? 0 : uint16_t(Length - 1);
}

// Needs a song of at least four channels. With eight the result is 4, so the rightmost view shows
// channels 5 to 8.
uint8_t LastFirstChannel() { return uint8_t(Mod().Channels - 4); }

// OrderPos must be set before the call, because the pattern is looked up from it. At either end of
// the song OrderPos stays put, yet the pattern still restarts at row 0.
void RestartPosition() {
  CurPattern = Mod().Orders[OrderPos];
  Row = 0;
  if (LoopLimit != 0) PlayMoved = 1;
}

// The row keys put Playing back as they found it: a song that ended just before stays ended.
void HeldKeys() {
  // One held key acts per pass, the first match in this order. The delay at the end of its branch
  // sets the repeat rate and also holds up the next redraw.
  if (KeyDown[ScanPageDown] != 0) {
    if (OrderPos < LastPosition()) OrderPos = uint16_t(OrderPos + 1);
    RestartPosition();
    BiosDelay(PositionWait);
  } else if (KeyDown[ScanPageUp] != 0) {
    if (OrderPos > 0) OrderPos = uint16_t(OrderPos - 1);
    RestartPosition();
    BiosDelay(PositionWait);
  } else if (KeyDown[ScanUp] != 0) {
    // Exchange reads and clears the flag in one step, so a song end cannot slip in between the two
    // and be undone by the later restore.
    const uint8_t WasPlaying = Playing.Exchange(0);
    if (Row > 0) Row = uint16_t(Row - 1);
    if (LoopLimit != 0) PlayMoved = 1;
    Playing = WasPlaying;
    BiosDelay(RowWait);
  } else if (KeyDown[ScanDown] != 0) {
    const uint8_t WasPlaying = Playing.Exchange(0);
    // The key goes from row 61 to 62 and no further.
    if (Row < LastRowByKey) Row = uint16_t(Row + 1);
    if (LoopLimit != 0) PlayMoved = 1;
    Playing = WasPlaying;
    BiosDelay(RowWait);
  } else if (KeyDown[ScanLeft] != 0) {
    if (FirstShownChannel > 0) --FirstShownChannel;
    DrawChannelHeaders();
    BiosDelay(RowWait);
  } else if (KeyDown[ScanRight] != 0) {
    if (FirstShownChannel < LastFirstChannel()) ++FirstShownChannel;
    DrawChannelHeaders();
    BiosDelay(RowWait);
  } else if (KeyDown[ScanKeypadPlus] != 0) {
    if (MasterVolume < 100) MasterVolume = uint16_t(MasterVolume + 1);
    BiosDelay(RowWait);
  } else if (KeyDown[ScanKeypadMinus] != 0) {
    if (MasterVolume > 1) MasterVolume = uint16_t(MasterVolume - 1);
    BiosDelay(RowWait);
  }
}

void SetUpTextView() {
  SetTextMode();
  DrawTextScreen();
  SetInt1C(pc::CodeAddress(BannerHandler));
  ScopeCapture = 0;
}

void NextView() {
  // ViewMode changes before the set-up runs, because DrawTextScreen reaches DrawChannelHeaders,
  // which tests it.
  ViewMode = ViewMode == 2 ? 0 : uint16_t(ViewMode + 1);
  switch (ViewMode) {
    case 0:
      SetUpTextView();
      break;
    case 1:
      SetUpScopeView();
      break;
    default:
      SetUpSpectrumView();
      break;
  }
}

void ToggleChannel(uint8_t Channel) {
  ChannelState[Channel].On = ChannelState[Channel].On == 0 ? 1 : 0;
  GUS_VoiceOff(Channel);
  DrawChannelHeaders();
}

// At most one key code per pass; a leading 0 introduces an extended code.
void KeyCode(bool& Leave) {
  if (!KeyPressedProc()) return;
  uint8_t Code = ReadKeyProc();
  if (Code == 0) Code = ReadKeyProc();
  if (Code >= '1' && Code <= '8') {
    const uint8_t n = uint8_t(Code - '0');
    // A digit above the song's channel count does nothing: 5 is ignored in a four-channel song.
    // Channels are numbered from 0 inside, hence n - 1.
    if (n <= Mod().Channels) ToggleChannel(uint8_t(n - 1));
  } else if (Code == KeyEnter) {
    NextView();
  } else if (Code == KeyEsc) {
    Leave = true;
  }
}

void DrawView() {
  switch (ViewMode) {
    case 0:
      UpdateTextView();
      break;
    case 1:
      DrawScopes();
      break;
    default:
      DrawSpectrum();
      break;
  }
}

}  // namespace

void PlayModuleStart() {
  ViewMode = 0;
  FirstShownChannel = 0;
}

void PlayModule(const pc::PString<255>& FileName) {
  // The main loop calls this straight after the file selector, so a quit made there must not load
  // anything.
  if (QuitFlag != 0) return;
  pc::con::GotoXY(46, 12);
  pc::con::TextAttr = 0x8F;
  pc::con::Write("Loading MOD...");
  pc::con::TextAttr = 0x07;
  LoadMod(FileName);
  MasterVolume = 100;
  StartPlaying();
  // A song with fewer channels than the last one starts with its last four shown.
  if (FirstShownChannel > LastFirstChannel()) FirstShownChannel = LastFirstChannel();
  // Before the text screen is drawn: its channel headers are left out while the scope view is on.
  ViewMode = 0;
  DrawTextScreen();
  bool Leave = false;
  do {
    DrawView();
    HeldKeys();
    KeyCode(Leave);
  } while (QuitFlag == 0 && Playing != 0 && !Leave);
  // Playing stops before the song's memory is given back, so the player is not left reading a song
  // that is gone.
  StopPlaying();
  DisposeMod(CurrentMod);
  // The other two views run in graphics mode, so text mode is put back for whatever follows.
  if (ViewMode != 0) SetTextMode();
}
