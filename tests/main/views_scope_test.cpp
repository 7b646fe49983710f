#include <gtest/gtest.h>

#include <cstring>

#include "graphics/frame_limiter.h"
#include "graphics/vga_screen.h"
#include "main/scope_view.h"
#include "platform/core/machine.h"
#include "player/player_state.h"

namespace {

uint8_t At(int x, int y) { return pc::Ptr(DisplayMemory)[y * 320 + x]; }

class ScopeView : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Boot(pc::MachineSettings{});
    std::memset(pc::Ptr(DisplayMemory), 7, ScreenBytes);
    for (auto& ch : ChannelState) std::memset(ch.Scope, 0, sizeof(ch.Scope));
  }
};

// Channel c's trace origin.
constexpr int Origin[4][2] = {{220, 50}, {20, 50}, {20, 150}, {220, 150}};

TEST_F(ScopeView, EachTraceIsDrawnOverItsClearedStrip) {
  std::memset(ChannelState[0].Scope, 127, 80);
  std::memset(ChannelState[1].Scope, 0x80, 80);  // -128
  // Channel 2 stays flat at 0; channel 3 steps from -128 to 127 halfway.
  std::memset(ChannelState[3].Scope, 0x80, 40);
  std::memset(ChannelState[3].Scope + 40, 127, 40);
  const int trace_y[4] = {31, -32, 0, 0};
  FrameDue.Set(1);
  DrawScopes();
  EXPECT_EQ(FrameDue.Peek(), 0);
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const int x0 = Origin[c][0], y0 = Origin[c][1];
    for (int x = x0; x < x0 + 80; ++x) {
      for (int y = y0 - 32; y <= y0 + 32; ++y) {
        ASSERT_EQ(At(x, y), y == y0 + trace_y[c] ? 15 : 0) << x << "," << y;
      }
      EXPECT_EQ(At(x, y0 - 33), 7);  // the background outside stays
      EXPECT_EQ(At(x, y0 + 33), 7);
    }
    EXPECT_EQ(At(x0 - 1, y0), 7);
    EXPECT_EQ(At(x0 + 80, y0), 7);
  }
  // The step is one steep segment over columns 39 and 40, from y0 - 32 to y0 + 31.
  const int x0 = Origin[3][0], y0 = Origin[3][1];
  for (int y = y0 - 32; y <= y0 + 31; ++y) {
    EXPECT_TRUE(At(x0 + 39, y) == 15 || At(x0 + 40, y) == 15) << y;
  }
  EXPECT_EQ(At(x0 + 39, y0 - 32), 15);
  EXPECT_EQ(At(x0 + 40, y0 + 31), 15);
  EXPECT_EQ(At(x0 + 41, y0 + 31), 15);
  EXPECT_EQ(At(x0 + 41, y0 - 32), 0);
}

TEST_F(ScopeView, DrawsOnlyWhenAFrameIsDue) {
  std::memset(ChannelState[2].Scope, 40, 80);
  FrameDue.Set(0);
  DrawScopes();
  EXPECT_EQ(At(20, 150), 7);
  FrameDue.Set(1);
  DrawScopes();
  EXPECT_EQ(At(20, 160), 15);
  // The next frame clears the old trace column by column as it draws the new one.
  std::memset(ChannelState[2].Scope, -40, 80);
  FrameDue.Set(1);
  DrawScopes();
  EXPECT_EQ(At(20, 160), 0);
  EXPECT_EQ(At(99, 160), 0);
  EXPECT_EQ(At(20, 140), 15);
}

}  // namespace
