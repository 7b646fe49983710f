/*
 * Boots the emulated PC, lets its timer chip tick and checks what the timer interrupt handler
 * does: how often it hands a tick to the BIOS, when it raises FrameDue and FrameDue2, and what the
 * program's exit gives back. Time is counted in ticks of the emulated chip. The fixture boots a
 * machine and starts the modules before each of its tests; the exit test boots by itself, because
 * it must note the vector and the free memory before the modules start.
 */
#include <gtest/gtest.h>

#include "ems/emm.h"
#include "graphics/frame_limiter.h"
#include "input/timer_services.h"
#include "platform/core/clock.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/ports.h"
#include "platform/devices/pic.h"
#include "platform/devices/pit.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "util/int1c.h"
#include "util/util_start.h"

namespace {

void RunTicks(uint64_t n) {
  uint64_t start = pc::ThePit().Ticks();
  pc::WaitUntil(pc::kNever, [&] { return pc::ThePit().Ticks() - start >= n; });
}

// Ticks until the flag is raised again, from a lowered flag.
int TicksTo(pc::Volatile<uint8_t>& flag) {
  // Lowered first, so a raise left from earlier is not counted. A call made in mid-period returns
  // only the rest of that period, so tests drop the first result after a change.
  flag = 0;
  for (int ticks = 1; ticks < 1000; ++ticks) {
    RunTicks(1);
    if (flag.Peek()) return ticks;
  }
  return -1;
}
int TicksToFrame() { return TicksTo(FrameDue); }

void StartModules() {
  UtilStart();
  IODelay();
  EMMInit();
  GraphicsStart();
}

class FrameLimiter : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Boot(pc::MachineSettings{});
    StartModules();
  }
};

pc::FarPtr g_bios08;
int g_bios_calls;
bool g_in_bios;
// Stands between the timer handler and the BIOS. g_in_bios is set during the forwarded call, so
// the port trace can tell whose end-of-interrupt it sees.
void CountingBiosTick(pc::Regs& r) {
  ++g_bios_calls;
  g_in_bios = true;
  pc::CallAsInterrupt(g_bios08, r);
  g_in_bios = false;
}

TEST_F(FrameLimiter, PassesEvery55thTickToTheBiosAndAcknowledgesTheRest) {
  EXPECT_EQ(pc::ThePit().Divisor(), 1191u);
  g_bios08 = OldInt08;
  g_bios_calls = 0;
  g_in_bios = false;
  OldInt08 = pc::CodeAddress(CountingBiosTick);
  uint64_t own_eois = 0, bios_eois = 0;
  pc::SetPortTrace([&](const pc::PortAccess& a) {
    if (a.write && a.port == 0x20 && a.value == 0x20) ++(g_in_bios ? bios_eois : own_eois);
  });
  uint32_t tod = pc::PeekD(pc::FarPtr{0x6C, pc::kBiosDataSeg});
  RunTicks(55000);
  pc::SetPortTrace({});
  // 55000 / 55 = 1000 ticks reach the BIOS, which acknowledges them itself; the other 54000 need
  // the handler's own acknowledgement.
  EXPECT_EQ(g_bios_calls, 1000);
  EXPECT_EQ(bios_eois, 1000u);
  EXPECT_EQ(own_eois, 54000u);
  EXPECT_EQ(pc::PeekD(pc::FarPtr{0x6C, pc::kBiosDataSeg}) - tod, 1000u);
  EXPECT_EQ(pc::ThePic().InService(), 0);
}

TEST_F(FrameLimiter, FlagsComeAtTheirRatesPeriods) {
  // Both clocks count from 1 at start, at their start rates 30 and 50.
  EXPECT_EQ(TicksToFrame(), 32);
  EXPECT_EQ(TicksToFrame(), 33);
  TicksTo(FrameDue2);
  EXPECT_EQ(TicksTo(FrameDue2), 20);
  SetFrameRate(16);
  TicksToFrame();
  // 1000 / 16 = 62.5, cut to 62.
  EXPECT_EQ(TicksToFrame(), 62);
  SetFrameRate2(30);
  TicksTo(FrameDue2);
  EXPECT_EQ(TicksTo(FrameDue2), 33);
}

TEST_F(FrameLimiter, ANewRateKeepsTheCountReached) {
  SetFrameRate(16);
  TicksToFrame();
  RunTicks(40);
  SetFrameRate(30);  // already past 33: the next tick raises the flag
  EXPECT_EQ(TicksToFrame(), 1);

  SetFrameRate(60);  // a short period while counting up to 40
  TicksToFrame();
  SetFrameRate(16);
  RunTicks(40);
  // 40 of the 62 ticks are already counted, so 22 remain.
  EXPECT_EQ(TicksToFrame(), 22);
}

TEST_F(FrameLimiter, AFlagNobodyClearsStaysRaised) {
  TicksToFrame();
  FrameDue = 0;
  // Five whole periods, so the next raise is again a full 33 ticks away.
  RunTicks(33 * 5);
  EXPECT_EQ(FrameDue.Peek(), 1);
  EXPECT_EQ(TicksToFrame(), 33);
}

void StartAndEnd() {
  StartModules();
  EXPECT_EQ(pc::ThePit().Divisor(), 1191u);
  EXPECT_EQ(pc::GetVector(0x08), pc::CodeAddress(FrameTimerHandler));
  RunTicks(100);
  // Ends the program inside RunProgram, which then returns this 0 to the test.
  pc::Halt(0);
}

TEST(FrameLimiterExit, GivesBackTheVectorTheRateAndTheVirtualScreen) {
  pc::Boot(pc::MachineSettings{});
  pc::FarPtr bios = pc::GetVector(0x08);
  uint32_t free = pc::MemAvail();
  EXPECT_EQ(pc::RunProgram(StartAndEnd), 0);
  EXPECT_EQ(pc::GetVector(0x08), bios);
  EXPECT_EQ(pc::ThePit().Divisor(), 65535u);
  EXPECT_EQ(TimerRate.Peek(), 1);
  EXPECT_EQ(pc::MemAvail(), free);
}

}  // namespace
