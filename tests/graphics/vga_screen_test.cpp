/*
 * Draws lines, sprites, pictures and palettes on the emulated VGA and reads the result back from
 * memory, byte by byte. There are two surfaces of 320 x 200 bytes: the display memory and the
 * virtual screen, which reaches the display through ShowVirtualScreen. The fixture boots the
 * machine, sets up the screen, allocates the virtual screen and clears both to 0. Most checks turn
 * a surface into a set of lit pixels, so they depend on that cleared background.
 */
#include "graphics/vga_screen.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "ems/emm.h"
#include "graphics/vga_mode.h"
#include "platform/core/clock.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/devices/vga.h"
#include "platform/rtl/heap.h"

namespace {

using Pixel = std::pair<int, int>;

uint8_t* Screen() { return pc::Ptr(DisplayMemory); }

// Finds the non-zero pixels by their offset: byte 643 is x = 643 % 320 = 3, y = 643 / 320 = 2. A
// pixel drawn in colour 0 does not show up here.
std::set<Pixel> Lit(const uint8_t* surface) {
  std::set<Pixel> out;
  for (int i = 0; i < ScreenBytes; ++i) {
    if (surface[i] != 0) out.insert({i % 320, i / 320});
  }
  return out;
}

class VgaScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Boot(pc::MachineSettings{});
    InitVGAScreen();
    VirtualScreen = pc::GetMem(ScreenBytes);
    ClearScreen(0);
    ClearVirtualScreen(0);
  }
};

// Clears the screen before drawing, so each result holds one line only; colour 9 serves because it
// is not 0.
std::set<Pixel> Line(int x1, int y1, int x2, int y2) {
  ClearScreen(0);
  DrawLine(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), 9);
  return Lit(Screen());
}

TEST_F(VgaScreen, DrawLineSetsTheBresenhamPixels) {
  EXPECT_EQ(Line(0, 0, 4, 2), (std::set<Pixel>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
  EXPECT_EQ(Line(4, 2, 0, 0), Line(0, 0, 4, 2));
  EXPECT_EQ(Line(10, 0, 0, 10), Line(0, 10, 10, 0));
  EXPECT_EQ(Line(5, 10, 5, 10), (std::set<Pixel>{{5, 10}}));
  // A steep line steps along y. At y = 3 the exact x is 0.5 and at y = 1 it is 1.5; both halves go
  // to the higher x.
  EXPECT_EQ(Line(0, 4, 2, 0), (std::set<Pixel>{{0, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}));
  EXPECT_EQ(Line(7, 9, 7, 5).size(), 5u);
  // Row 163 starts at offset 163 * 320 = 52160, more than a signed 16-bit number holds.
  std::set<Pixel> row163 = Line(0, 163, 319, 163);
  EXPECT_EQ(row163.size(), 320u);
  EXPECT_EQ(row163.begin()->second, 163);
  EXPECT_EQ(row163.rbegin()->second, 163);
}

TEST_F(VgaScreen, DrawLineSkipsPixelsOffTheScreen) {
  EXPECT_EQ(Line(-3, 5, 2, 5), (std::set<Pixel>{{0, 5}, {1, 5}, {2, 5}}));
  // Without clipping, x = 320 on row 0 would be offset 320, which is pixel (0, 1), so a wrapped
  // pixel would show in the set.
  EXPECT_EQ(Line(318, 0, 322, 0), (std::set<Pixel>{{318, 0}, {319, 0}}));
  EXPECT_EQ(Line(4, -2, 4, 1), (std::set<Pixel>{{4, 0}, {4, 1}}));
  EXPECT_EQ(Line(0, 198, 4, 202), (std::set<Pixel>{{0, 198}, {1, 199}}));
  EXPECT_TRUE(Line(-10, -10, -1, -5).empty());
}

// A 10 x 10 sprite whose pixel (x, y) has colour 1 + x + 10y, with key colour 0 at (3, 3).
PictureRecord TestSprite() {
  PictureRecord pic{};
  pic.Block.address = pc::GetMem(100);
  pic.Width = pic.Height = 10;
  for (int i = 0; i < 100; ++i) pc::Ptr(pic.Block.address)[i] = uint8_t(1 + i);
  pc::Ptr(pic.Block.address)[33] = 0;
  return pic;
}

// The pixels a sprite at (x, y) must leave on the surface, clipped by hand.
std::set<Pixel> Expected(int x, int y) {
  std::set<Pixel> out;
  for (int sy = 0; sy < 10; ++sy) {
    for (int sx = 0; sx < 10; ++sx) {
      int px = x + sx, py = y + sy;
      if (sx == 3 && sy == 3) continue;
      if (px >= 0 && px < 320 && py >= 0 && py < 200) out.insert({px, py});
    }
  }
  return out;
}

TEST_F(VgaScreen, PutSpriteClipsToTheScreen) {
  PictureRecord pic = TestSprite();
  struct Case {
    int x, y;
    size_t pixels;
  };
  // The counts include the hole at (3, 3) only where it is visible: (-5, -5) leaves 5 x 5 = 25
  // pixels with the hole cut away, (315, 195) leaves 25 - 1 = 24, and (-8, 50) leaves two columns
  // of 10.
  for (Case c :
       {Case{-5, -5, 25}, Case{315, 195, 24}, Case{320, 0, 0}, Case{-9, 50, 0}, Case{-8, 50, 20},
        Case{100, -10, 0}, Case{100, 200, 0}, Case{100, 195, 49}, Case{50, 50, 99}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    ClearVirtualScreen(0);
    PutSprite(pic, int16_t(c.x), int16_t(c.y), 10, 10, 0);
    std::set<Pixel> lit = Lit(pc::Ptr(VirtualScreen));
    EXPECT_EQ(lit.size(), c.pixels);
    // A sprite whose last column is column 0 is not drawn at all.
    if (c.x != -9) {
      EXPECT_EQ(lit, Expected(c.x, c.y));
    }
    // The colour tells which sprite pixel landed here, so this catches clipping that starts from
    // the wrong source column or row.
    for (Pixel p : lit) {
      int sx = p.first - c.x, sy = p.second - c.y;
      ASSERT_EQ(pc::Ptr(VirtualScreen)[p.second * 320 + p.first], 1 + sx + 10 * sy);
    }
  }
  EXPECT_EQ(pc::Ptr(VirtualScreen)[0], 0);  // (-5,-5) drew the lower-right quarter only
}

TEST_F(VgaScreen, PutSpriteLeavesKeyColouredPixelsAlone) {
  PictureRecord pic = TestSprite();
  // A background that is neither 0 nor the key colour separates a skipped pixel from one drawn in
  // colour 0.
  std::memset(Screen(), 0x77, ScreenBytes);
  PutSpriteDirect(pic, 0, 0, 10, 10, 5);  // pixel (4, 0) has colour 5
  EXPECT_EQ(Screen()[4], 0x77);
  // The offset is 33 + 960 - 30 = 963, which is pixel (3, 3).
  EXPECT_EQ(Screen()[33 + 320 * 3 - 30], 0);  // colour 0 is not the key here
  EXPECT_EQ(Screen()[5], 6);
  EXPECT_EQ(pc::Ptr(VirtualScreen)[5], 0);  // the direct form leaves the virtual screen alone
}

TEST_F(VgaScreen, PutSpriteClipsBothSidesOfEachAxis) {
  // At (-5, -5) the picture sticks out by 5 pixels on all four sides. Its colours run from 1 to
  // 200, so none equals the key 0 and the whole screen must be covered.
  PictureRecord pic{};
  pic.Width = 330;
  pic.Height = 210;
  pic.Block.address = pc::GetMem(330 * 210);
  for (int i = 0; i < 330 * 210; ++i)
    pc::Ptr(pic.Block.address)[i] = uint8_t(1 + (i % 330 + i / 330) % 200);
  pc::FarPtr after = pc::GetMem(16);
  std::memset(pc::Ptr(after), 0xEE, 16);
  PutSprite(pic, -5, -5, 330, 210, 0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(pc::Ptr(VirtualScreen)[y * 320 + x], 1 + (x + 5 + y + 5) % 200) << x << "," << y;
    }
  }
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pc::Ptr(after)[i], 0xEE);
}

int g_mode_switches;
// Replaces the video interrupt and counts calls with AH = 0, which set a video mode. It does not
// forward them, so the test looks at the calls alone.
void CountVideoCall(pc::Regs& r) {
  if (r.ah == 0x00) ++g_mode_switches;
}

TEST_F(VgaScreen, ModeSwitchesHappenOnlyOnAChange) {
  pc::SetVector(0x10, pc::CodeAddress(CountVideoCall));
  InGraphics = false;
  g_mode_switches = 0;
  SetTextMode();
  EXPECT_EQ(g_mode_switches, 0);
  SetGraphicsMode(GraphicsMode);
  SetGraphicsMode(GraphicsMode);
  EXPECT_EQ(g_mode_switches, 1);
  SetTextMode();
  SetTextMode();
  EXPECT_EQ(g_mode_switches, 2);
}

TEST_F(VgaScreen, SetPaletteLoadsTheDacOneScanLinePerColour) {
  // Red, green and blue are offset by 21 from each other, so swapped components would not compare
  // equal.
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) ActivePalette.Colours[i][k] = uint8_t((i + 21 * k) % 64);
  }
  std::memset(ActivePalette.Extra, 0x3F, sizeof(ActivePalette.Extra));
  pc::Time start = pc::Now();
  SetPalette();
  double lines = pc::ToSeconds(pc::Now() - start) * pc::kLineHz;
  for (int i = 0; i < 256; ++i) {
    const pc::DacEntry& e = pc::TheVga().Dac()[i];
    ASSERT_EQ(e, (pc::DacEntry{uint8_t(i % 64), uint8_t((i + 21) % 64), uint8_t((i + 42) % 64)}))
        << i;
  }
  // Each blue waits for the next blanking; the vertical blank takes a few lines at once.
  EXPECT_GT(lines, 200);
  EXPECT_LT(lines, 300);
}

TEST_F(VgaScreen, CopyPictureAndShowVirtualScreenMoveWholeSurfaces) {
  PictureRecord pic{};
  pic.Width = 320;
  pic.Height = 200;
  pic.Block.address = pc::GetMem(ScreenBytes);
  for (int i = 0; i < ScreenBytes; ++i) pc::Ptr(pic.Block.address)[i] = uint8_t(i * 13);
  CopyPicture(pic);
  EXPECT_EQ(std::memcmp(pc::Ptr(VirtualScreen), pc::Ptr(pic.Block.address), ScreenBytes), 0);
  // The picture has 13 at this offset, so 0 shows that CopyPicture wrote to the virtual screen
  // only.
  EXPECT_EQ(Screen()[1], 0);
  ShowVirtualScreen(VirtualScreen);
  EXPECT_EQ(std::memcmp(Screen(), pc::Ptr(pic.Block.address), ScreenBytes), 0);
}

}  // namespace
