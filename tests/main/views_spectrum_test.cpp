#include <gtest/gtest.h>

#include <cstring>

#include "ems/emm.h"
#include "graphics/frame_limiter.h"
#include "graphics/vga_screen.h"
#include "main/spectrum_view.h"
#include "main/view_resources.h"
#include "platform/core/machine.h"
#include "platform/rtl/heap.h"
#include "player/player_state.h"
#include "song/mod_record.h"

namespace {

uint8_t At(int x, int y) { return pc::Ptr(DisplayMemory)[y * 320 + x]; }

// Sprite k of set s: a (2k + 1)-pixel square of colour SpriteColour(s, k).
uint8_t SpriteColour(int s, int k) { return uint8_t(16 + s * 8 + k); }

void SetNote(int row, int channel, uint8_t note) {
  pc::At<PatternCell>(Mod().Patterns[0] + uint32_t(row * RowBytes + channel * 6)).NoteIndex = note;
}

// One pass of the view with the given frame flags raised.
void Pass(bool update, bool draw) {
  FrameDue2.Set(update);
  FrameDue.Set(draw);
  DrawSpectrum();
  EXPECT_EQ(FrameDue2.Peek(), 0);
  EXPECT_EQ(FrameDue.Peek(), 0);
}

// Lit rows of note n's bar, counted from the bottom.
int BarRows(int n) {
  int rows = 0;
  for (int y = 195; y >= 164 && At(n * 5 + 10, y) != 0; --y) ++rows;
  return rows;
}

class SpectrumView : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Boot(pc::MachineSettings{});
    SpectrumViewStart();
    ViewResourcesStart();
    VirtualScreen = pc::GetMem(ScreenBytes);
    std::memset(pc::Ptr(VirtualScreen), 0, ScreenBytes);
    std::memset(pc::Ptr(DisplayMemory), 0, ScreenBytes);
    CurrentMod = pc::GetMem(sizeof(ModRecord));
    std::memset(pc::Ptr(CurrentMod), 0, sizeof(ModRecord));
    Mod().Patterns[0] = pc::GetMem(PatternBytes);
    std::memset(pc::Ptr(Mod().Patterns[0]), 0, PatternBytes);
    Mod().Channels = 4;
    CurPattern.Set(0);
    Row.Set(0);
    for (int s = 0; s < 4; ++s) {
      for (int k = 1; k <= 7; ++k) {
        PictureRecord& p = Sprites[s][k];
        p.Width = p.Height = int16_t(2 * k + 1);
        p.HotX = p.HotY = int16_t(k);
        p.Block.address = pc::GetMem(uint32_t(p.Width * p.Height));
        std::memset(pc::Ptr(p.Block.address), SpriteColour(s, k), size_t(p.Width * p.Height));
      }
    }
    for (auto& ch : ChannelState) ch.On.Set(1);
  }
};

TEST_F(SpectrumView, NotesAreCentredOnTheGridAndLightTheirBars) {
  Mod().Channels = 8;
  SetNote(0, 0, 1);   // C-0
  SetNote(0, 7, 60);  // B-4
  Pass(true, true);
  // Set and then decayed on its own channel: size 6, colour set n mod 4.
  EXPECT_EQ(NoteLevel[0][1], 6);
  EXPECT_EQ(At(5, 55), SpriteColour(1, 6));
  EXPECT_EQ(At(0, 49), SpriteColour(1, 6));  // clipped at the left edge
  EXPECT_EQ(At(11, 61), SpriteColour(1, 6));
  EXPECT_EQ(At(12, 55), 0);
  EXPECT_EQ(At(5, 48), 0);
  EXPECT_EQ(At(300, 139), SpriteColour(0, 6));
  EXPECT_EQ(At(294, 133), SpriteColour(0, 6));
  EXPECT_EQ(At(306, 145), SpriteColour(0, 6));
  EXPECT_EQ(At(307, 139), 0);
  EXPECT_EQ(At(300, 146), 0);

  // Peaks fall once per channel after being set: 8 times on channel 0, once on channel 7.
  EXPECT_EQ(PeakLevel[1], 24);
  EXPECT_EQ(PeakLevel[60], 31);
  for (int x = 15; x <= 18; ++x) {
    EXPECT_EQ(At(x, 171), 0);
    EXPECT_EQ(At(x, 172), 80 + 8);  // the gradient is fixed to the screen rows
    EXPECT_EQ(At(x, 195), 80 + 31);
  }
  EXPECT_EQ(At(14, 195), 0);
  EXPECT_EQ(At(19, 195), 0);
  for (int x = 310; x <= 313; ++x) {
    EXPECT_EQ(At(x, 164), 0);
    EXPECT_EQ(At(x, 165), 241);
    EXPECT_EQ(At(x, 179), 255);
    EXPECT_EQ(At(x, 180), 0);  // note 60's gradient wraps through colour 0
    EXPECT_EQ(At(x, 195), 15);
  }
  // Every other bar was at 0, so it was cleared once.
  EXPECT_EQ(PeakLevel[2], -1);
  EXPECT_EQ(PeakLevel[59], -1);
}

TEST_F(SpectrumView, BarsFallByTheChannelCountAndAreClearedOnce) {
  SetNote(0, 2, 13);
  Pass(true, true);
  EXPECT_EQ(BarRows(13), 30);
  EXPECT_EQ(NoteLevel[2][13], 6);
  Row.Set(1);
  const int heights[] = {26, 22, 18, 14, 10, 6, 2};
  for (int h : heights) {
    Pass(true, true);
    EXPECT_EQ(BarRows(13), h);
    EXPECT_EQ(PeakLevel[13], h);
  }
  // Sprites shrink by one size per update and are gone at 0.
  EXPECT_EQ(NoteLevel[2][13], 0);
  EXPECT_EQ(At(65, 79), 0);
  Pass(true, true);
  EXPECT_EQ(PeakLevel[13], -1);
  EXPECT_EQ(BarRows(13), 0);
  EXPECT_EQ(At(75, 164), 0);
  // Cleared bars are left alone until the note sounds again.
  std::memset(pc::Ptr(DisplayMemory) + 195 * 320 + 75, 0x55, 4);
  Pass(true, true);
  EXPECT_EQ(At(75, 195), 0x55);
  Row.Set(0);
  Pass(true, true);
  EXPECT_EQ(BarRows(13), 30);
}

TEST_F(SpectrumView, MutedChannelsShowAndNoteIndex61ShowsNothing) {
  ChannelState[1].On.Set(0);
  SetNote(0, 1, 25);
  SetNote(0, 2, 61);
  Pass(true, true);
  EXPECT_EQ(At(125, 67), SpriteColour(1, 6));
  for (int n = 1; n <= 60; ++n) {
    if (n != 25) {
      EXPECT_EQ(PeakLevel[n], -1) << n;
    }
  }
  int lit = 0;
  for (int i = 47 * 320; i < 163 * 320; ++i) lit += pc::Ptr(DisplayMemory)[i] != 0;
  EXPECT_EQ(lit, 13 * 13);  // only the one sprite
}

TEST_F(SpectrumView, LevelsChangeOnlyOnUpdatesAndTheBandOnlyOnFrames) {
  SetNote(0, 0, 30);
  Pass(false, true);
  EXPECT_EQ(NoteLevel[0][30], 0);
  EXPECT_EQ(At(150, 55), 0);
  Pass(true, false);
  EXPECT_EQ(NoteLevel[0][30], 6);
  EXPECT_EQ(At(150, 55), 0);
  EXPECT_EQ(BarRows(30), 0);
  Pass(false, true);
  EXPECT_EQ(At(150, 55), SpriteColour(2, 6));
  EXPECT_EQ(BarRows(30), 28);
  // The band outside the copied rows is not touched by a frame.
  std::memset(pc::Ptr(VirtualScreen) + 10 * 320, 9, 320);
  Pass(false, true);
  EXPECT_EQ(At(0, 10), 0);
}

TEST_F(SpectrumView, ClearSpectrumEmptiesTheSongsChannelsOnly) {
  Mod().Channels = 6;
  std::memset(NoteLevel, 3, sizeof(NoteLevel));
  PeakLevel[7] = 12;
  ClearSpectrum();
  EXPECT_EQ(NoteLevel[5][60], 0);
  EXPECT_EQ(NoteLevel[0][1], 0);
  EXPECT_EQ(NoteLevel[6][1], 3);
  EXPECT_EQ(PeakLevel[7], 12);
}

}  // namespace
