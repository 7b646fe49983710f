/*
 * Keeps a level for each channel and note and a peak for each note, raises them from the row being
 * played and draws them as sprites and bars. Two frame flags drive DrawSpectrum: FrameDue2 paces
 * the rise and decay, FrameDue the drawing, and each is cleared once served. Sprites are composed
 * in the virtual screen and copied as one band, while bars go straight to display memory.
 */
#include "main/spectrum_view.h"

#include <cstring>

#include "graphics/frame_limiter.h"
#include "graphics/vga_screen.h"
#include "main/view_resources.h"
#include "platform/core/memory.h"
#include "player/player_state.h"
#include "song/mod_record.h"

uint8_t NoteLevel[8][61];
int16_t PeakLevel[61];

namespace {

// Rows 47 to 162 hold the sprites; the bars lie below them, outside the copied band.
constexpr uint16_t BandStart = 47 * 320;
// Rows 47 to 162 inclusive are 116 rows.
constexpr uint16_t BandBytes = 116 * 320;
constexpr uint8_t FrameColour = 0xA6;
constexpr int8_t BarMax = 32;

}  // namespace

void SpectrumViewStart() {
  std::memset(NoteLevel, 0, sizeof(NoteLevel));
  std::memset(PeakLevel, 0, sizeof(PeakLevel));
}

void SetUpSpectrumView() {
  ClearSpectrum();
  SetFrameRate(30);
  SetFrameRate2(30);
  ClearScreen(0);
  ClearVirtualScreen(0);
  PutSpriteDirect(LogoPicture, LogoPicture.X, LogoPicture.Y, LogoPicture.Width, LogoPicture.Height,
                  0);
  ActivePalette = SpectrumPalette;
  SetPalette();
  DrawLine(0, 163, 319, 163, FrameColour);
  DrawLine(0, 163, 0, 197, FrameColour);
  DrawLine(319, 163, 319, 197, FrameColour);
  DrawLine(0, 197, 319, 197, FrameColour);
  ScopeCapture = 0;
}

void ClearSpectrum() {
  const ModRecord& mod = pc::At<ModRecord>(CurrentMod);
  for (int c = 0; c < mod.Channels; ++c) {
    for (int n = 1; n <= 60; ++n) NoteLevel[c][n] = 0;
  }
}

void DrawSpectrum() {
  const uint16_t p = CurPattern;
  const uint16_t r = Row;
  const ModRecord& mod = pc::At<ModRecord>(CurrentMod);
  if (FrameDue2) {
    for (int c = 0; c < mod.Channels; ++c) {
      uint8_t n = GetCell(p, r, uint8_t(c)).NoteIndex;
      // Indexes 0 and 61 stand for no playable note and would fall outside the drawn range.
      if (n >= 1 && n <= 60) {
        // The decay below runs in the same pass, so a fresh level is already 6 when drawn. A peak
        // set by channel 0 of a four-channel song ends the update at 28.
        NoteLevel[c][n] = 7;
        PeakLevel[n] = BarMax;
      }
      // The peaks decay once per channel, so they fall by Channels per update.
      for (int j = 1; j <= 60; ++j) {
        if (PeakLevel[j] > 0) --PeakLevel[j];
        if (NoteLevel[c][j] > 0) --NoteLevel[c][j];
      }
    }
    FrameDue2 = 0;
  }
  if (FrameDue) {
    std::memset(pc::Ptr(VirtualScreen) + BandStart, 0, BandBytes);
    for (int c = 0; c < mod.Channels; ++c) {
      for (int n = 1; n <= 60; ++n) {
        uint8_t level = NoteLevel[c][n];
        if (level == 0) continue;
        // The note picks the colour set and the level the size: note 13 at level 6 uses
        // Sprites[1][6].
        const PictureRecord& s = Sprites[n % 4][level];
        PutSprite(s, int16_t(n * 5 - s.HotX), int16_t(c * 12 + 55 - s.HotY), s.Width, s.Height, 0);
      }
    }
    for (int n = 1; n <= 60; ++n) {
      auto base = uint8_t((n / 12) * 32 + 80);
      if (PeakLevel[n] > 0) {
        DrawPeakBar(uint16_t(n * 5 + 10), 164, int8_t(PeakLevel[n]), BarMax, base);
      } else if (PeakLevel[n] == 0) {
        DrawPeakBar(uint16_t(n * 5 + 10), 164, 0, BarMax, base);
        // An empty bar is drawn once and then marked -1, which neither the decay nor this loop
        // touches until the note sounds again.
        PeakLevel[n] = -1;
      }
    }
    std::memcpy(pc::Ptr(DisplayMemory) + BandStart, pc::Ptr(VirtualScreen) + BandStart, BandBytes);
    FrameDue = 0;
  }
}

// Blanks the top Max - H rows and fills the H rows below, four pixels wide. The colour is advanced
// past the blank rows first, so a given screen row keeps its colour at any height: H 8 of 32
// blanks 24 rows and then uses Colour + 24 to Colour + 31.
void DrawPeakBar(uint16_t X, uint16_t Y, int8_t H, int8_t Max, uint8_t Colour) {
  uint8_t* dst = pc::Ptr(DisplayMemory) + Y * 320 + X;
  auto k = int8_t(Max - H);
  if (k > 0) {
    Colour = uint8_t(Colour + k);
    for (int i = 0; i < k; ++i, dst += 320) std::memset(dst, 0, 4);
  }
  for (int i = 0; i < H; ++i, dst += 320, ++Colour) std::memset(dst, Colour, 4);
}
