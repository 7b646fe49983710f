/*
 * Turns the rows of a song's patterns into voice settings on the card. BuildFreqTable must run
 * before the first note, and ResetSong before ProcessRow, because it takes over the song length
 * and restart position that NextEntry works with. For each channel ProcessRow applies the effect
 * and then starts the note; effects pass their results on through Row, RowVolume and the pending
 * jump and break. At a pattern's end those choose the next entry, or the song stops and is reset.
 * UpdateLevels and CaptureScopes read the voices back into ChannelState.
 */
#include "player/sequencer.h"

#include <cstring>

#include "platform/core/ports.h"
#include "platform/devices/diagnostic_port.h"
#include "player/effects.h"
#include "player/loop_limit.h"
#include "player/player_state.h"
#include "song/mod_loader.h"
#include "song/mod_record.h"
#include "ultrasound/gf1_registers.h"

uint16_t FreqTable[MaxPeriod + 1];
uint16_t PendingJump = NoJump;
uint16_t PendingBreak = NoJump;
uint8_t RowVolume = NoRowVolume;

namespace {

constexpr double AmigaClock = 7093789.2;
constexpr uint8_t NoRestart = 127;  // restart byte of a song that ends by itself
constexpr uint16_t MaxSongLength = 128;

uint16_t SongLen = 0;
uint16_t RestartPos = 0;

uint8_t LevelOf(uint8_t Volume) { return uint8_t(2 * (Volume > 64 ? 64 : Volume)); }

// The comparison is signed, so a RepeatLen of 0x8000 or more counts as no loop, as do 0 to 2.
bool Loops(const InstrRecord& I) { return int16_t(I.RepeatLen) > 2; }

// Works on the voice the caller has selected. Sample counts from 1, so 0 must not get here.
void StartNote(uint8_t Channel, uint8_t Sample, uint16_t Period) {
  const InstrRecord& I = Mod().Instruments[Sample - 1];
  const uint32_t A = I.Block.Address;
  GUS_StopVoice();
  GUS_SetFrequency(FreqTable[Period > MaxPeriod ? MaxPeriod : Period]);
  GUS_SetPosition(A);
  if (!Loops(I)) {
    GUS_SetLoopStart(A);
    // The end address is inclusive: a block of 200 bytes at 1000 ends at 1199.
    GUS_SetLoopEnd(A + uint32_t(I.Block.Size) - 1);
  } else {
    // Repeat offset and length count 2-byte words: at address 1000, offset 50 and length 30 loop
    // from 1100 to 1159.
    const uint32_t L = A + 2 * uint32_t(I.RepeatOfs);
    GUS_SetLoopStart(L);
    GUS_SetLoopEnd(L + 2 * uint32_t(I.RepeatLen) - 1);
  }
  // An empty block would put the end one byte before the start, so the voice is left stopped and
  // the level untouched.
  if (I.Block.Size == 0) {
    GUS_StopVoice();
    return;
  }
  GUS_SetVoiceControl(Loops(I) ? 0x08 : 0x00);
  // A volume effect in the same cell has already set volume and level and wins over the sample's
  // own.
  if (RowVolume == NoRowVolume) {
    GUS_SetVolumeScaled(I.Volume, true);
    ChannelState[Channel].Level = LevelOf(I.Volume);
  }
  GUS_StartVoice(true);
}

}  // namespace

void SequencerStart() {
  std::memset(FreqTable, 0, sizeof FreqTable);
  PendingJump = NoJump;
  PendingBreak = NoJump;
  RowVolume = NoRowVolume;
  SongLen = 0;
  RestartPos = 0;
}

void BuildFreqTable() {
  std::memset(FreqTable, 0, sizeof FreqTable);
  // Each step fills the periods from one table entry up to the previous one, and the next step
  // overwrites the shared end with its own frequency. With neighbouring entries 428 and 453,
  // periods 428 to 452 get the frequency of 428, 7093789.2 / 856 = 8287 before the divisor. The
  // order from 60 down matters for that shared end.
  for (int i = 60; i >= 1; --i) {
    const uint16_t Upper = i == 1 ? MaxPeriod : PeriodTable[i - 1];
    uint32_t f = uint32_t(AmigaClock / (2.0 * PeriodTable[i]));
    f /= RateDivisor[ActiveVoices - 13];
    for (uint16_t p = PeriodTable[i]; p <= Upper; ++p) FreqTable[p] = uint16_t(f);
  }
}

void ResetSong() {
  Row = 0;
  OrderPos = 0;
  TickCount = 0;
  Speed = 6;
  const ModRecord& M = Mod();
  CurPattern = M.Orders[0];
  SongLen = M.SongLength > MaxSongLength ? MaxSongLength : M.SongLength;
  RestartPos = M.EndJumpPos;
  uint8_t Pan = 2;
  for (uint8_t c = 0; c < M.Channels; ++c) {
    GUS_SelectVoice(c);
    GUS_SetRampLimits(0xFF, 0xFF);
    GUS_SetRampRate(0, 0);
    GUS_SetRampControl(0x03);
    GUS_SetVolumeScaled(64, true);
    GUS_SetPan(Pan);
    Pan = Pan == 13 ? 2 : 13;
    ChannelState[c].On = 1;
    ChannelState[c].Reserved = 0;
    ChannelState[c].Level = 0;
  }
}

// Position is taken by value, so FollowPath can pass the same variable as Position and NextPos. On
// false the song is over and NextPos is not a position to enter.
bool NextEntry(uint16_t Position, uint16_t Jump, uint16_t Break, uint16_t& NextPos,
               uint16_t& NextRow) {
  // Jump and break combine: a jump to 5 with a break to row 16 enters position 5 at row 16. A
  // break beyond the pattern starts at row 0.
  NextRow = Break != NoJump && Break < PatternRows ? Break : 0;
  NextPos = Jump != NoJump ? Jump : uint16_t(Position + 1);
  // A jump past the song's positions ends the song as running off its end does.
  if (NextPos >= SongLen) {
    if (RestartPos == NoRestart) return false;
    NextPos = RestartPos < SongLen ? RestartPos : 0;
  }
  return true;
}

void ProcessRow() {
  if (LoopLimit != 0 && PlayMoved != 0) {
    PlayMoved = 0;
    FollowMovedPlay(OrderPos, CurPattern, Row);
  }
  // The row's cells are fixed here, although B and D move Row while the channels run.
  const uint16_t Pattern = CurPattern;
  // Without this copy, a jump on channel 0 would make the later channels read row 63.
  const uint16_t ThisRow = Row;
  // Where a recording of the song begins: said on the PC's diagnostic port.
  if (OrderPos == 0 && ThisRow == 0) pc::OutB(pc::kDiagnosticPort, pc::kCodeMusicStarts);
  for (uint8_t c = 0; c < ChannelCount; ++c) {
    GUS_SelectVoice(c);
    // Reset for each channel, or one channel's volume effect would silence the sample volume of
    // the next.
    RowVolume = NoRowVolume;
    const PatternCell Cell = GetCell(Pattern, ThisRow, c);
    if (Cell.Effect != 0 || Cell.EffectParam != 0) ApplyEffect(c, Cell.Effect, Cell.EffectParam);
    // Sample numbers above 31 name no sample: their effect acts, no note starts.
    if (ChannelState[c].On != 0 && Cell.Sample != 0 && Cell.Sample <= 31)
      StartNote(c, Cell.Sample, Cell.Period);
  }
  Row = uint16_t(Row + 1);
  if (Row < PatternRows) return;

  uint16_t Next, NextRow;
  const bool Goes = NextEntry(OrderPos, PendingJump, PendingBreak, Next, NextRow);
  // Cleared only after NextEntry has used them, so that they do not act again at the next
  // pattern's end.
  PendingJump = NoJump;
  PendingBreak = NoJump;
  Row = NextRow;
  // With a loop limit the song ends as at its end instead of entering its loop point once more.
  if (!Goes || (LoopLimit != 0 && LoopLimitReached(Next, NextRow))) {
    Playing = 0;
    ResetSong();
    return;
  }
  OrderPos = Next;
  CurPattern = Mod().Orders[OrderPos];
}

// A level falls by one per call, so a full 128 takes 128 calls to fade; a stopped voice drops to 0
// at once.
void UpdateLevels() {
  const uint8_t Channels = Mod().Channels;
  for (uint8_t c = 0; c < Channels; ++c) {
    GUS_SelectVoice(c);
    ChannelStateRecord& S = ChannelState[c];
    S.Reserved = 0;
    if (S.On == 0) {
      S.Level = 0;
    } else if (GUS_GetVoiceControl() & 0x01) {
      S.Level = 0;
    } else if (S.Level > 0) {
      S.Level = uint8_t(S.Level - 1);
    }
  }
}

void CaptureScopes() {
  for (uint8_t c = 0; c < 4; ++c) {
    GUS_SelectVoice(c);
    ChannelStateRecord& S = ChannelState[c];
    if (S.On != 0 && (GUS_GetVoiceControl() & 0x01) == 0) {
      // The position is read once, so all 80 bytes follow from the same point although the voice
      // plays on.
      const uint32_t A = GUS_GetPosition();
      for (uint32_t i = 0; i < 80; ++i) S.Scope[i] = int8_t(GUS_PeekDRAM(A + i));
    } else {
      std::memset(S.Scope, 0, sizeof S.Scope);
    }
  }
}
