#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/devices/pic.h"

namespace pc {

namespace {

constexpr FarPtr kTicks{0x6C, kBiosDataSeg};

int g_user_ticks;
void CountUserTick(Regs&) { ++g_user_ticks; }

Regs System(uint16_t ax, uint16_t cx, uint16_t dx, FarPtr flag = kNull) {
  Regs r;
  r.ax = ax;
  r.cx = cx;
  r.dx = dx;
  r.es = flag.seg;
  r.bx = flag.off;
  Intr(0x15, r);
  return r;
}

class BiosTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    Boot(MachineSettings{});
    g_user_ticks = 0;
    SetVector(0x1C, CodeAddress(CountUserTick));
  }
};

TEST_F(BiosTimer, TickCountsTheTimeOfDayAndCallsTheUserTick) {
  uint64_t eois = ThePic().MasterEois();
  WaitUntil(Now() + Seconds(1));
  EXPECT_EQ(PeekD(kTicks), 18u);  // 18.2 per second
  EXPECT_EQ(g_user_ticks, 18);
  EXPECT_EQ(ThePic().MasterEois() - eois, 18u);

  PokeD(kTicks, 0x1800AF);  // the last tick before midnight
  WaitUntil(Now() + Seconds(0.06));
  EXPECT_EQ(PeekD(kTicks), 0u);
  EXPECT_EQ(PeekB(FarPtr{0x70, kBiosDataSeg}), 1);
}

TEST_F(BiosTimer, WaitTakesTheTimeAskedWithTimerInterruptsTaken) {
  DisableInterrupts();  // the BIOS enables them for the wait itself
  Time start = Now();
  Regs r = System(0x8600, 0x0001, 0x86A0);  // 100000 us
  EXPECT_FALSE(r.Carry());
  EXPECT_NEAR(ToSeconds(Now() - start), 0.1, 0.0001);
  EXPECT_EQ(g_user_ticks, 1);         // one tick falls in 100 ms
  EXPECT_FALSE(InterruptsEnabled());  // the caller's flags come back
}

TEST_F(BiosTimer, EventWaitSetsTheFlagAfterTheInterval) {
  FarPtr flag = StaticData(1);
  Time start = Now();
  Regs r = System(0x8300, 0x0000, 0x1388, flag);  // 5000 us
  EXPECT_FALSE(r.Carry());
  EXPECT_TRUE(System(0x8300, 0, 100, flag).Carry());  // one interval at a time
  WaitUntil(start + Micros(4990));
  EXPECT_EQ(PeekB(flag), 0);
  WaitUntil(start + Micros(5010));
  EXPECT_EQ(PeekB(flag), 0x80);

  // Cancelled, the flag stays clear and the next request is taken.
  PokeB(flag, 0);
  System(0x8300, 0, 1000, flag);
  EXPECT_FALSE(System(0x8301, 0, 0).Carry());
  WaitUntil(Now() + Micros(2000));
  EXPECT_EQ(PeekB(flag), 0);
  EXPECT_FALSE(System(0x8300, 0, 1000, flag).Carry());
}

TEST_F(BiosTimer, UnknownSystemServiceIsRefused) {
  Regs r = System(0xC000, 0, 0);
  EXPECT_TRUE(r.Carry());
  EXPECT_EQ(r.ah, 0x86);
}

}  // namespace
}  // namespace pc
