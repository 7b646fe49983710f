/*
 * Drives playback from the timer interrupt. While Playing is set, the handler divides interrupts
 * down to level updates, scope captures and ticks, and calls ProcessRow once Speed ticks have
 * passed. PlayerStart gives the player's state its start values, InitPlayer then hooks INT 08h,
 * and DonePlayer puts back the vector InitPlayer saved. The interrupted code may be using a voice,
 * so the handler selects that voice again before it returns.
 */
#include "player/player_timer.h"

#include <cstring>

#include "platform/core/ports.h"
#include "platform/dos/dos_services.h"
#include "player/gus_irq.h"
#include "player/loop_limit.h"
#include "player/player_state.h"
#include "player/sequencer.h"
#include "ultrasound/gf1_registers.h"

pc::FarPtr PrevInt08{};

namespace {

constexpr uint16_t TicksPerScope = 3;
constexpr uint8_t InterruptsPerLevel = 2;

uint16_t ChainCounter = 0;
uint16_t TickDivider = 0;
uint16_t ScopeDivider = 0;
uint8_t LevelDivider = 0;
uint8_t SavedVoice = 0;

}  // namespace

void PlayerStart() {
  PrevInt08 = pc::kNull;
  ChainCounter = 0;
  TickDivider = 0;
  ScopeDivider = 0;
  LevelDivider = 0;
  SavedVoice = 0;
  Playing.Set(0);
  Speed.Set(0);
  TickCount.Set(0);
  Row.Set(0);
  CurPattern.Set(0);
  OrderPos.Set(0);
  ScopeCapture.Set(0);
  LoopLimitStart();
  for (ChannelStateRecord& S : ChannelState) {
    S.On.Set(0);
    S.Reserved = 0;
    S.Level.Set(0);
    std::memset(S.Scope, 0, sizeof S.Scope);
  }
  SequencerStart();
  GusIrqStart();
}

void InitPlayer() {
  Speed = 6;
  Playing = 0;
  BuildFreqTable();
  ReadLoopLimit();
  const pc::FarPtr Vector = pc::GetIntVec(0x08);
  // On a second call the handler is already hooked; saving it as PrevInt08 would make it chain to
  // itself.
  if (Vector == pc::CodeAddress(PlayerTimerHandler)) return;
  PrevInt08 = Vector;
  pc::SetIntVec(0x08, pc::CodeAddress(PlayerTimerHandler));
}

void DonePlayer() {
  Playing = 0;
  Row = 0;
  CurPattern = 0;
  Speed = 6;
  for (uint8_t v = 0; v < 4; ++v) GUS_VoiceOff(v);
  pc::SetIntVec(0x08, PrevInt08);
}

void PlayerTimerHandler(pc::Regs&) {
  SavedVoice = CurVoice;
  if (Playing != 0) {
    if (++LevelDivider >= InterruptsPerLevel) {
      LevelDivider = 0;
      UpdateLevels();
    }
    if (++TickDivider >= InterruptsPerTick) {
      // The divider moves only while capture is on, so scopes are taken every third tick, or every
      // 3 * 19 = 57 interrupts.
      if (ScopeCapture != 0 && ++ScopeDivider >= TicksPerScope) {
        ScopeDivider = 0;
        CaptureScopes();
      }
      TickDivider = 0;
      TickCount = uint16_t(TickCount + 1);
      // At Speed 6 a row comes every 6 * 19 = 114 interrupts. The comparison is >= so that a Speed
      // lowered below the current count still ends the row.
      if (TickCount >= Speed) {
        TickCount = 0;
        ProcessRow();
      }
    }
  }
  bool Chained = false;
  // With a ChainDivisor of 1 this holds on every interrupt, so the previous handler always runs
  // and the end-of-interrupt below is not sent.
  if (++ChainCounter >= ChainDivisor) {
    ChainCounter = 0;
    pc::CallAsInterrupt(PrevInt08);
    Chained = true;
  }
  GUS_SelectVoice(SavedVoice);
  // The previous handler acknowledges the interrupts it is given.
  if (!Chained) pc::OutB(0x20, 0x20);
}
