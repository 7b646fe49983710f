/*
 * Checks the delay calibration, the timer 0 rate and the millisecond delay on the emulated PC,
 * reading the program's globals and simulated time. The calibration table puts EventWait on
 * interrupt 15h and steers it through two globals, set before CalibrateIODelay runs. Each case
 * boots a fresh machine first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input/timer_services.h"
#include "platform/core/clock.h"
#include "platform/core/cost_table.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/ports.h"
#include "platform/devices/pit.h"

namespace {

// An event-wait service that sets the flag after a chosen number of polls, or refuses.
int g_clear_polls;
// Zero is a refusal too; only a negative value grants the service.
int g_refusal_ah;
void EventWait(pc::Regs& r) {
  if (g_refusal_ah >= 0) {
    r.ah = uint8_t(g_refusal_ah);
    r.SetCarry(true);
    return;
  }
  r.SetCarry(false);
  if (g_clear_polls < 0) return;
  pc::FarPtr flag{r.bx, r.es};
  if (g_clear_polls == 0) return pc::PokeB(flag, 0x80);
  pc::Time pass = pc::cost::kPollPass;
  // Half a pass early keeps the event clear of a poll's own moment: 1501 raises the flag at 1500.5
  // passes, and 1500 loops are expected.
  pc::ScheduleAt(pc::Now() + g_clear_polls * pass - pass / 2, [flag] { pc::PokeB(flag, 0x80); });
}

TEST(CalibrateIODelay, CountsPollsUntilTheBiosSetsTheFlag) {
  struct Case {
    int clear_polls;  // -1: never set
    int refusal_ah;   // -1: the service is given
    uint16_t loops, count;
  } cases[] = {
      {30001, -1, 30000, 20}, {1501, -1, 1500, 1}, {1000, -1, 999, 1}, {3001, -1, 3000, 2},
      {0, -1, 65535, 43},     {-1, -1, 0, 100},    {0, 0x86, 0, 1},    {0, 0x00, 0, 0},
  };
  // The counts fit loops / 1500 rounded down, but at least 1: 30000 gives 20, 999 gives 1.
  for (const Case& c : cases) {
    pc::Boot(pc::MachineSettings{});
    g_clear_polls = c.clear_polls;
    g_refusal_ah = c.refusal_ah;
    pc::SetVector(0x15, pc::CodeAddress(EventWait));
    IOFlag = pc::StaticData(1);
    IOCount = 0;
    IOLoops = 0;
    CalibrateIODelay();
    EXPECT_EQ(IOLoops, c.loops) << c.clear_polls << " " << c.refusal_ah;
    EXPECT_EQ(IOCount, c.count) << c.clear_polls << " " << c.refusal_ah;
  }
}

TEST(CalibrateIODelay, TakesAboutFiveMillisecondsWithTheBios) {
  pc::Boot(pc::MachineSettings{});
  IOFlag = pc::StaticData(1);
  IOCount = 0;
  pc::Time start = pc::Now();
  CalibrateIODelay();
  EXPECT_NEAR(pc::ToSeconds(pc::Now() - start), 0.005, 0.0005);
  // A refused service gives 1 and a flag that never comes gives 100, so the count must lie
  // between.
  EXPECT_GT(IOCount, 1);
  EXPECT_LT(IOCount, 100);
}

TEST(SetTimer0Rate, WritesModeAndDivisorAndSetsTheChainCount) {
  struct Case {
    uint16_t n, rate;
    uint8_t low, high;
  } cases[] = {{55, 55, 0xA7, 0x04}, {1, 1, 0xFF, 0xFF}, {0, 1, 0xFF, 0xFF}, {2, 2, 0xFF, 0x7F}};
  // The divisor is 65535 / n rounded down: 55 gives 1191, or 0x04A7, sent low byte first. A rate
  // of 0 acts as 1.
  for (const Case& c : cases) {
    pc::Boot(pc::MachineSettings{});
    IOCount = 1;
    std::vector<pc::PortAccess> writes;
    pc::SetPortTrace([&](const pc::PortAccess& a) {
      if (a.write && (a.port == 0x40 || a.port == 0x43)) writes.push_back(a);
    });
    SetTimer0Rate(c.n);
    // The trace holds a reference to writes, which dies with this pass of the loop.
    pc::SetPortTrace({});
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].port, 0x43);
    EXPECT_EQ(writes[0].value, 0x36);
    EXPECT_EQ(writes[1].value, c.low);
    EXPECT_EQ(writes[2].value, c.high);
    EXPECT_EQ(TimerRate.Peek(), c.rate);
    EXPECT_EQ(TimerChainCount.Peek(), c.rate);
    EXPECT_EQ(pc::ThePit().Divisor(), uint32_t(c.high << 8 | c.low));
    EXPECT_TRUE(pc::InterruptsEnabled());
  }
}

TEST(BiosDelay, WaitsTheMillisecondsAsked) {
  pc::Boot(pc::MachineSettings{});
  pc::Time start = pc::Now();
  BiosDelay(100);
  EXPECT_NEAR(pc::ToSeconds(pc::Now() - start), 0.1, 0.001);
}

}  // namespace
