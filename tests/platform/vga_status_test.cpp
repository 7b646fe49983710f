#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/machine.h"
#include "platform/core/ports.h"
#include "platform/devices/vga.h"

namespace pc {
namespace {

// Where the beam is at t: the frame's line and the fraction of that line.
struct Beam {
  int line;
  double into_line;
};
Beam BeamAt(Time t) {
  uint64_t scaled = t * kLineHz;
  return Beam{int(scaled / kUnitsPerSecond % kFrameLines),
              double(scaled % kUnitsPerSecond) / double(kUnitsPerSecond)};
}

constexpr double kLineSeconds = 1.0 / double(kLineHz);

void WaitForBlanking() {
  while (InB(0x3DA) & 0x01) {}
  while (!(InB(0x3DA) & 0x01)) {}
}

class VgaStatus : public ::testing::Test {
 protected:
  void SetUp() override { Boot(MachineSettings{}); }
};

TEST_F(VgaStatus, BlankingWaitEndsAtTheNextHorizontalBlanking) {
  for (double start_line : {10.3, 10.9, 399.9}) {
    WaitUntil(Seconds(0.1) - Seconds(0.1) % (kFrameLines * Seconds(kLineSeconds)) +
              Time(start_line * double(Seconds(kLineSeconds))));
    Time start = Now();
    WaitForBlanking();
    Beam b = BeamAt(Now());
    SCOPED_TRACE(start_line);
    double waited_lines = ToSeconds(Now() - start) / kLineSeconds;
    EXPECT_GE(b.into_line, kDisplayedFraction);
    if (start_line < 399) {
      EXPECT_LT(b.into_line, kDisplayedFraction + 0.05);  // found within a port access
      EXPECT_LT(waited_lines, 1.1);
    } else {
      // From the last shown line's blanking the wait runs through the vertical blanking.
      EXPECT_EQ(b.line, 0);
      EXPECT_GT(waited_lines, kFrameLines - kVisibleLines);
    }
  }
}

TEST_F(VgaStatus, FullPaletteLoadTakesAboutALinePerEntry) {
  OutB(0x3C8, 0);
  Time start = Now();
  for (int i = 0; i < 256; ++i) {
    OutB(0x3C9, uint8_t(i));
    OutB(0x3C9, uint8_t(i + 1));
    WaitForBlanking();
    OutB(0x3C9, uint8_t(i + 2));
  }
  double lines = ToSeconds(Now() - start) / kLineSeconds;
  EXPECT_GE(lines, 255);
  EXPECT_LE(lines, 256 + (kFrameLines - kVisibleLines) + 2);  // at most one vertical blanking
  EXPECT_EQ(TheVga().Dac()[5], (DacEntry{5, 6, 7}));
  EXPECT_EQ(TheVga().Dac()[255], (DacEntry{63, 0, 1}));  // 6-bit components
}

TEST_F(VgaStatus, VerticalRetraceComesOncePerFrame) {
  auto next_retrace_start = [] {
    while (InB(0x3DA) & 0x08) {}
    while (!(InB(0x3DA) & 0x08)) {}
    EXPECT_TRUE(InB(0x3DA) & 0x01);  // the display is blanked throughout the retrace
    return Now();
  };
  Time first = next_retrace_start();
  Time second = next_retrace_start();
  EXPECT_NEAR(ToSeconds(second - first), kFrameLines * kLineSeconds, 2e-6);
  EXPECT_NEAR(1.0 / ToSeconds(second - first), 70.09, 0.01);
}

TEST_F(VgaStatus, DacReadsBackWhatWasWrittenWithAutoIncrement) {
  OutB(0x3C8, 0xFF);
  for (uint8_t v : {1, 2, 3, 4, 5, 6}) OutB(0x3C9, v);
  OutB(0x3C7, 0xFF);
  uint8_t got[6];
  for (uint8_t& v : got) v = InB(0x3C9);
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[2], 3);
  EXPECT_EQ(got[3], 4);  // the index wrapped to entry 0
  EXPECT_EQ(got[5], 6);
  EXPECT_EQ(TheVga().Dac()[0], (DacEntry{4, 5, 6}));
}

}  // namespace
}  // namespace pc
