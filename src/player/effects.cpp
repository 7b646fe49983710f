/*
 * Dispatches a cell's effect through a table indexed by the low four bits of its number. Jump and
 * break only record a target and set Row to 63, so that ProcessRow's increment reaches the
 * pattern's end and hands both targets to NextEntry. The volume effect leaves RowVolume for
 * StartNote, so an effect has to run before its own cell's note.
 */
#include "player/effects.h"

#include "player/player_state.h"
#include "player/sequencer.h"
#include "ultrasound/gf1_registers.h"

namespace {

using EffectProc = void (*)(uint8_t Channel, uint8_t Param);

void NoEffect(uint8_t, uint8_t) {}

void PositionJump(uint8_t, uint8_t Param) {
  PendingJump = Param;
  Row = 63;
}

void SetVolume(uint8_t Channel, uint8_t Param) {
  // Above 64 the effect is dropped whole: RowVolume stays unset and a note in the cell takes its
  // sample's volume.
  if (Param > 64) return;
  RowVolume = Param;
  GUS_SetVolumeScaled(Param, true);
  ChannelState[Channel].Level = uint8_t(2 * Param);
}

void PatternBreak(uint8_t, uint8_t Param) {
  PendingBreak = BreakRow(Param);
  Row = 63;
}

// With 0 the timer's TickCount >= Speed holds on each tick, so rows run as fast as at speed 1.
void SetSpeed(uint8_t, uint8_t Param) { Speed = Param; }

constexpr EffectProc EffectTable[16] = {
    NoEffect, NoEffect, NoEffect, NoEffect,     NoEffect,  NoEffect,     NoEffect, NoEffect,
    NoEffect, NoEffect, NoEffect, PositionJump, SetVolume, PatternBreak, NoEffect, SetSpeed};
static_assert(EffectTable[PositionJumpEffect] == PositionJump);
static_assert(EffectTable[PatternBreakEffect] == PatternBreak);

}  // namespace

// 0x32 gives 32. A low nibble above 9 is not rejected: 0x1F gives 10 + 15 = 25.
uint16_t BreakRow(uint8_t Param) { return uint16_t((Param >> 4) * 10 + (Param & 0x0F)); }

void ApplyEffect(uint8_t Channel, uint8_t Effect, uint8_t Param) {
  EffectTable[Effect & 0x0F](Channel, Param);
}
