/*
 * Switches from text mode to the oscilloscope view and then to the spectrum view, checking the
 * palette, the display memory and the shared state after each step. The pictures and palettes are
 * made here instead of being loaded. The order counts, since the second set-up must undo what the
 * first one left on.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ems/emm.h"
#include "graphics/vga_mode.h"
#include "graphics/vga_screen.h"
#include "main/scope_view.h"
#include "main/spectrum_view.h"
#include "main/view_resources.h"
#include "platform/core/machine.h"
#include "platform/devices/vga.h"
#include "platform/rtl/heap.h"
#include "player/player_state.h"
#include "song/mod_record.h"

namespace {

uint8_t At(int x, int y) { return pc::Ptr(DisplayMemory)[y * 320 + x]; }

// Compares all 256 colours exactly, so the palettes must keep to the DAC's range of 0 to 63.
bool DacHolds(const PaletteBlock& pal) {
  for (int i = 0; i < 256; ++i) {
    const pc::DacEntry& e = pc::TheVga().Dac()[i];
    if (e != pc::DacEntry{pal.Colours[i][0], pal.Colours[i][1], pal.Colours[i][2]}) return false;
  }
  return true;
}

PictureRecord Picture(int16_t w, int16_t h, uint8_t first) {
  PictureRecord p{};
  p.Width = w;
  p.Height = h;
  p.Block.address = pc::GetMem(uint32_t(w * h));
  // The colours repeat every 7 pixels. Neither width used here is a multiple of 7, so a row copied
  // from the wrong offset shows up. Starting at 1 or 30 also keeps colour 0 free for the
  // background.
  for (int i = 0; i < w * h; ++i) pc::Ptr(p.Block.address)[i] = uint8_t(first + i % 7);
  return p;
}

TEST(ViewSetUp, EnterShowsTheOscilloscopeAndThenTheSpectrumBackground) {
  pc::Boot(pc::MachineSettings{});
  // The view has to enter graphics mode itself, which the checks after SetUpScopeView confirm.
  InGraphics = false;
  InitVGAScreen();
  ViewResourcesStart();
  SpectrumViewStart();
  VirtualScreen = pc::GetMem(ScreenBytes);
  CurrentMod = pc::GetMem(sizeof(ModRecord));
  Mod().Channels = 4;
  ScopesPicture = Picture(320, 200, 1);
  LogoPicture = Picture(100, 40, 30);
  LogoPicture.X = 120;
  // One palette rises in red and the other falls in blue, so neither can pass for the other.
  for (int i = 0; i < 256; ++i) {
    ScopesPalette.Colours[i][0] = uint8_t(i % 64);
    SpectrumPalette.Colours[i][2] = uint8_t(63 - i % 64);
  }
  // Levels from an earlier visit: the set-up must clear this one but leave the peak below alone.
  NoteLevel[2][5] = 4;
  PeakLevel[5] = 9;

  SetUpScopeView();
  EXPECT_TRUE(InGraphics);
  EXPECT_EQ(pc::TheVga().Mode(), GraphicsMode);
  EXPECT_TRUE(DacHolds(ScopesPalette));
  EXPECT_EQ(std::memcmp(pc::Ptr(DisplayMemory), pc::Ptr(ScopesPicture.Block.address), ScreenBytes),
            0);
  EXPECT_EQ(ScopeCapture.Peek(), 1);

  SetUpSpectrumView();
  EXPECT_TRUE(DacHolds(SpectrumPalette));
  EXPECT_EQ(ScopeCapture.Peek(), 0);
  EXPECT_EQ(NoteLevel[2][5], 0);  // earlier sprites do not come back
  EXPECT_EQ(PeakLevel[5], 9);     // bars fall on from where they were
  // The frame runs along rows 163 and 197 and down columns 0 and 319.
  for (int x = 0; x < 320; ++x) {
    EXPECT_EQ(At(x, 163), 0xA6);
    EXPECT_EQ(At(x, 197), 0xA6);
  }
  for (int y = 163; y <= 197; ++y) {
    EXPECT_EQ(At(0, y), 0xA6);
    EXPECT_EQ(At(319, y), 0xA6);
  }
  EXPECT_EQ(At(120, 0), 30);
  // The last logo pixel is number 39 * 100 + 99 = 3999, and 3999 % 7 = 2, so it has colour 32.
  EXPECT_EQ(At(219, 39), 30 + (39 * 100 + 99) % 7);
  EXPECT_EQ(At(119, 0), 0);
  EXPECT_EQ(At(120, 40), 0);
  EXPECT_EQ(At(1, 164), 0);
  const uint8_t* vs = pc::Ptr(VirtualScreen);
  // The frame and logo are drawn straight to the display, so the off-screen copy must stay all 0.
  EXPECT_TRUE(std::all_of(vs, vs + ScreenBytes, [](uint8_t b) { return b == 0; }));
}

}  // namespace
