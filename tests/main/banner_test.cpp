/*
 * Checks the bottom screen row, where StatusLine centres a text and BannerHandler changes it as
 * ticks go by. The handler is called directly, one call for each tick, and the row's characters
 * and attributes are then read back from screen memory.
 */
#include <gtest/gtest.h>

#include <string>

#include "main/banner.h"
#include "platform/core/machine.h"
#include "support/screen_text.h"

namespace {

class Banner : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Boot(pc::MachineSettings{});
    BannerStart();
  }
  static std::string StatusText() { return screen::RawRow(24); }
  static bool AllRed() { return screen::Attrs(24) == std::string(80, '\x4F'); }
};

// The column is (80 - length) / 2 rounded down: "Big..." has 6 characters and starts at 37, a
// single blank at 39.
TEST_F(Banner, StatusLineCentresItsTextOnARedRow) {
  const struct {
    const char* text;
    size_t column;  // counted from 0
  } cases[] = {{"Big...", 37}, {"Quorvelant", 35}, {" ", 39}, {"Gooey...", 36}};
  for (const auto& c : cases) {
    StatusLine(0x4F, "x" + std::string(79, '#'));  // a full row to be overwritten
    StatusLine(0x4F, c.text);
    std::string expected(80, ' ');
    expected.replace(c.column, std::string(c.text).size(), c.text);
    EXPECT_EQ(StatusText(), expected) << c.text;
    EXPECT_TRUE(AllRed()) << c.text;
  }
}

// The cases must stay in rising order, since tick runs on from one to the next. Most stand on
// either side of a change, as 81 and 82 do.
TEST_F(Banner, TicksBringTheTextsInTurn) {
  StatusLine(0x07, "drawn by the screen");
  const std::string drawn = StatusText();
  const struct {
    int tick;
    const char* text;  // null: the row stays as it was before the tick
  } cases[] = {{17, nullptr},   {18, "Quorvelant"}, {81, "Quorvelant"}, {82, "Big..."},
               {117, "Big..."}, {118, "Gooey..."},  {154, "Better."},   {189, "Better."},
               {190, " "},      {369, " "}};
  int tick = 0;
  for (const auto& c : cases) {
    pc::Regs r;
    while (tick < c.tick) {
      BannerHandler(r);
      ++tick;
    }
    EXPECT_EQ(BannerTicks, c.tick);
    if (!c.text) {
      EXPECT_EQ(StatusText(), drawn) << "tick " << c.tick;
      continue;
    }
    std::string expected(80, ' ');
    expected.replace((80 - std::string(c.text).size()) / 2, std::string(c.text).size(), c.text);
    EXPECT_EQ(StatusText(), expected) << "tick " << c.tick;
    EXPECT_TRUE(AllRed()) << "tick " << c.tick;
  }
  // This is call 370, after the 369 of the last case, and it takes the counter back to 0.
  pc::Regs r;
  BannerHandler(r);
  EXPECT_EQ(BannerTicks, 0) << "a cycle is 370 ticks";
}

}  // namespace
