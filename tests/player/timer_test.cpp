#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/cpu.h"
#include "platform/core/ports.h"
#include "platform/devices/pic.h"
#include "player/gus_irq.h"
#include "player/player_control.h"
#include "player_fixture.h"

namespace playertest {
namespace {

using testmod::Cell;

int g_chained = 0;
void CountAndAcknowledge(pc::Regs&) {
  ++g_chained;
  // Without this end of interrupt the controller would keep IRQ 0 in service and deliver no
  // further timer interrupt.
  pc::OutB(0x20, 0x20);
}

// The frame limiter's place: the timer at 55 times the BIOS rate, the player in front.
class Timer : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    g_chained = 0;
    // The counter must be in the vector before InitPlayer runs, which saves what it finds there as
    // PrevInt08.
    pc::SetVector(0x08, pc::CodeAddress(CountAndAcknowledge));
    InitPlayer();
    pc::OutB(0x43, 0x36);
    pc::OutB(0x40, 1191 & 0xFF);
    pc::OutB(0x40, 1191 >> 8);
  }
  // Runs until Row is r and gives the chained interrupts counted by then.
  int InterruptsUntilRow(uint16_t r) {
    // Gives up after five emulated seconds and returns the count all the same, so a stuck row
    // shows as a wrong number.
    pc::WaitUntil(pc::Now() + pc::Seconds(5), [&] { return Row.Peek() == r; });
    return g_chained;
  }
};

TEST_F(Timer, ARowComesOnEvery114thInterruptAndNothingMovesWhileStopped) {
  EXPECT_EQ(pc::GetVector(0x08), pc::CodeAddress(PlayerTimerHandler));
  EXPECT_EQ(PrevInt08, pc::CodeAddress(CountAndAcknowledge));
  PlaceSong(SimpleSong(1));
  // Half a second at about 1002 interrupts a second gives about 501, so the bound of 490 leaves
  // some slack.
  pc::WaitUntil(pc::Now() + pc::Seconds(0.5));
  EXPECT_GT(g_chained, 490);  // every interrupt is passed on while nothing plays
  EXPECT_EQ(Row, 0);
  EXPECT_EQ(TickCount, 0);
  StartPlaying();
  const int start = g_chained;
  // Six ticks of 19 interrupts make 114.
  EXPECT_EQ(InterruptsUntilRow(1) - start, 114);
  EXPECT_EQ(InterruptsUntilRow(2) - start, 228);
  EXPECT_EQ(pc::ThePic().InService(), 0);  // acknowledged once, by the chained handler
}

TEST_F(Timer, SpeedZeroAndOneGiveARowOnEveryTick) {
  for (uint8_t speed : {0, 1}) {
    auto m = SimpleSong(1);
    m.At(0, 0, 0) = Cell{0, 0, 0xF, speed};
    PlaceSong(m);
    StartPlaying();
    // Row 0 sets the speed, so counting starts at row 1, where the new speed already holds.
    const int start = InterruptsUntilRow(1);
    EXPECT_EQ(InterruptsUntilRow(2) - start, 19) << int(speed);
    EXPECT_EQ(InterruptsUntilRow(5) - start, 4 * 19) << int(speed);
    StopPlaying();
    DisposeMod(CurrentMod);
  }
}

TEST_F(Timer, AnEndingSongLastsItsTicksTimesNineteenInterrupts) {
  testmod::Mod m = SimpleSong(3);
  m.At(0, 0, 0) = Cell{0, 0, 0xF, 0x03};
  m.At(0, 10, 2) = Cell{0, 0, 0xD, 0x20};  // on to position 1, row 20
  m.At(1, 25, 1) = Cell{0, 0, 0xF, 0x04};
  m.At(1, 30, 3) = Cell{0, 0, 0xB, 0x02};  // on to position 2, row 0
  PlaceSong(m);
  // 6 ticks before row 0, 3 each for rows 1..10 and 20..25, 4 each for 26..30 and 64 more.
  const int ticks = 6 + 10 * 3 + 6 * 3 + 5 * 4 + 64 * 4;
  const pc::Time start = pc::Now();
  StartPlaying();
  pc::WaitUntil(start + pc::Seconds(20), [] { return Playing.Peek() == 0; });
  const double seconds = pc::ToSeconds(pc::Now() - start);
  const double rate = double(pc::kPitHz) / 1191;
  // 330 ticks of 19 are 6270 interrupts, about 6.26 s; the tolerance is one interrupt.
  EXPECT_NEAR(seconds, 19.0 * ticks / rate, 1.0 / rate);
  EXPECT_EQ(OrderPos, 0);
  EXPECT_EQ(Row, 0);
}

// Every third tick: a capture clears the scope bytes of a channel whose voice is stopped,
// so a marker written after one shows when the next comes.
TEST_F(Timer, ScopesAreCapturedOnEveryThirdTickWhileCaptureIsOn) {
  PlaceSong(SimpleSong(1));
  StartPlaying();
  int8_t& marker = ChannelState[0].Scope[0];
  marker = 1;
  pc::WaitUntil(pc::Now() + pc::Seconds(1));
  EXPECT_EQ(marker, 1);  // capture off
  ScopeCapture = 1;
  int last = -1;
  for (int capture = 0; capture < 4; ++capture) {
    pc::WaitUntil(pc::Now() + pc::Seconds(2), [&] { return marker == 0; });
    ASSERT_EQ(marker, 0) << capture;
    if (last >= 0) {
      EXPECT_EQ(g_chained - last, 3 * 19) << capture;
    }
    last = g_chained;
    marker = 1;
  }
}

TEST_F(Timer, DonePlayerPutsTheVectorBackAndSilencesFourVoices) {
  auto m = SimpleSong(1, 8);
  for (int c = 0; c < 8; ++c) m.At(0, 0, c) = Cell{1, 428, 0, 0};
  PlaceSong(m);
  StartPlaying();
  InterruptsUntilRow(1);
  DonePlayer();
  EXPECT_EQ(pc::GetVector(0x08), pc::CodeAddress(CountAndAcknowledge));
  EXPECT_EQ(Playing, 0);
  for (int c = 0; c < 4; ++c) EXPECT_FALSE(Voice(c).Running()) << c;
  for (int c = 4; c < 8; ++c) EXPECT_TRUE(Voice(c).Running()) << c;
}

TEST_F(Timer, InitPlayerDoesNotHookTwice) {
  // SetUp has already hooked the player. A second hook would save PlayerTimerHandler as its own
  // predecessor, and chaining would then call itself without end.
  InitPlayer();
  EXPECT_EQ(PrevInt08, pc::CodeAddress(CountAndAcknowledge));
}

TEST(CardIrq, InstallHooksAndUnmasksRemovePutsBoth) {
  struct Case {
    uint8_t irq, vector;
    uint16_t mask_port;
    uint8_t bit, latch;
  } cases[] = {{11, 0x73, 0xA1, 3, 5},
               {5, 0x0D, 0x21, 5, 2},
               {9, 0x71, 0xA1, 1, 0},
               {7, 0x0F, 0x21, 7, 4},
               {15, 0x77, 0xA1, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.irq));
    pc::Boot(pc::MachineSettings{});
    GusIrqStart();
    const pc::FarPtr old = pc::GetVector(c.vector);
    const uint8_t mask = pc::InB(c.mask_port);
    ASSERT_NE(mask & (1 << c.bit), 0);
    EXPECT_EQ(GUS_InstallIRQ(c.irq), c.latch);
    EXPECT_EQ(pc::GetVector(c.vector), pc::CodeAddress(GUS_IRQHandler));
    EXPECT_EQ(pc::InB(c.mask_port), mask & ~(1 << c.bit));
    EXPECT_TRUE(pc::InterruptsEnabled());
    GUS_RemoveIRQ();
    EXPECT_EQ(pc::GetVector(c.vector), old);
    EXPECT_EQ(pc::InB(c.mask_port), mask);
  }
}

TEST_F(PlayerTest, CardInterruptStopsTheVoiceAndIsAcknowledgedOnBothControllers) {
  GusIrqStart();
  GUS_InstallIRQ(11);
  GUS_SelectVoice(6);
  GUS_SetPosition(0);
  GUS_SetLoopStart(0);
  GUS_SetLoopEnd(4);
  GUS_SetFrequency(0x400);
  GUS_SetVoiceControl(0x28);  // loops, so only the handler can stop it
  // With another voice selected, the handler has to leave the selection at 2 after stopping voice
  // 6.
  GUS_SelectVoice(2);
  pc::WaitUntil(pc::Now() + pc::Micros(2000));
  pc::TheGf1()->RenderToNow();  // the card renders lazily; this raises its line
  pc::Poll();
  EXPECT_FALSE(Voice(6).Running());
  EXPECT_EQ(CurVoice, 2);
  EXPECT_EQ(pc::ThePic().InService(), 0);
  GUS_RemoveIRQ();
}

}  // namespace
}  // namespace playertest
