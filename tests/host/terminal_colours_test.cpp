/*
 * Checks the nearest-colour search by brute force: the palette is computed here from its formula,
 * and the answer for a grid of colours is measured against each entry from 16 to 255. Known
 * colours pin down exact indices, and a table covers the choice of colour depth.
 */
#include <gtest/gtest.h>

#include "host/screen/terminal_colours.h"

namespace host {
namespace {

// xterm's palette beyond its first 16, as xterm's 256colres.pl makes it.
Rgb Xterm(int index) {
  if (index >= 232) {
    unsigned v = unsigned(8 + 10 * (index - 232));
    return v << 16 | v << 8 | v;
  }
  int i = index - 16;
  // The cube's levels are 0, 95, 135, 175, 215 and 255. Index 124 gives i = 108, whose base-6
  // digits are 3, 0, 0, hence 0xAF0000.
  auto level = [](int n) { return unsigned(n == 0 ? 0 : 55 + 40 * n); };
  return level(i / 36) << 16 | level(i / 6 % 6) << 8 | level(i % 6);
}

int Distance(Rgb a, Rgb b) {
  int d = 0;
  for (int shift : {16, 8, 0}) {
    int x = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    d += x * x;
  }
  return d;
}

TEST(TerminalColours, NearestIsNoFartherThanAnyOfThePalette) {
  for (unsigned r = 0; r < 256; r += 5) {
    for (unsigned g = 0; g < 256; g += 3) {
      for (unsigned b = 0; b < 256; b += 7) {
        Rgb c = r << 16 | g << 8 | b;
        uint8_t got = NearestXterm256(c);
        ASSERT_GE(got, 16) << std::hex << c;
        int best = Distance(c, Xterm(16));
        for (int i = 17; i < 256; ++i) best = std::min(best, Distance(c, Xterm(i)));
        // Distances are compared, not indices, since two entries can be equally near and either is
        // a right answer.
        ASSERT_EQ(Distance(c, Xterm(got)), best) << std::hex << c << " gave " << int(got);
      }
    }
  }
}

TEST(TerminalColours, ThePalettesOwnColoursAndTheVgasMapAsExpected) {
  for (int i = 16; i < 256; ++i) EXPECT_EQ(NearestXterm256(Xterm(i)), i) << i;
  EXPECT_EQ(NearestXterm256(0x000000), 16);
  EXPECT_EQ(NearestXterm256(0xFFFFFF), 231);
  EXPECT_EQ(NearestXterm256(0xAA0000), 124);  // the VGA's red, of the status line
  // 0x55 is 85: the ramp's 88 is 3 away in each channel, the cube's 95 is 10 away.
  EXPECT_EQ(NearestXterm256(0x555555), 240);  // its dark grey: on the ramp, not the cube
}

TEST(TerminalColours, DepthFollowsColortermOrTheTerminalsAnswer) {
  struct Case {
    const char* colorterm;
    bool answered;
    ColourDepth expected;
  };
  for (const Case& c :
       {Case{nullptr, false, ColourDepth::kXterm256}, Case{"", false, ColourDepth::kXterm256},
        Case{"truecolor", false, ColourDepth::kDirect}, Case{"24bit", false, ColourDepth::kDirect},
        Case{"yes", false, ColourDepth::kXterm256}, Case{nullptr, true, ColourDepth::kDirect}}) {
    EXPECT_EQ(ChooseColourDepth(c.colorterm, c.answered), c.expected)
        << (c.colorterm ? c.colorterm : "(unset)");
  }
}

}  // namespace
}  // namespace host
