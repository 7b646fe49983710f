/*
 * Checks the pictures in the resource library found in the build directory. The suite setup reads
 * the library once into a shared map of raw entries, and the tests fetch entries by name through
 * one helper, which decodes them afresh on each call. The tests then look at pixels and palettes
 * for what the screens rely on: black areas under the traces, lit colours, clean letter edges and
 * pictures that fit their place.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools_mkqvl/picture_decode.h"

namespace {

using qvltest::Bytes;
using qvltest::Decoded;

class BuiltLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Bytes lib = qvltest::ReadFile(std::string(QVMOD_BUILD_DIR) + "/QVMOD.QVL");
    // The two reads below touch bytes 6 to 13, so 14 bytes must be there before them.
    ASSERT_GT(lib.size(), 14u);
    ASSERT_GT(qvltest::Get32(lib, 6), 0);
    // The directory runs from the offset stored at byte 10 to the end of the file in records of 21
    // bytes: offset, size, name length and 12 bytes for the name. ReadLibrary stops at a record
    // that is not whole, so a remainder would go unnoticed there.
    ASSERT_EQ((lib.size() - size_t(qvltest::Get32(lib, 10))) % 21, 0u);
    entries_ = qvltest::ReadLibrary(lib);
  }
  // A missing name fails the test but still returns an empty picture of extent 0, so callers check
  // the extent, the palette flag or the pixels before they index.
  static Decoded Entry(const std::string& name) {
    auto it = entries_.find(name);
    EXPECT_NE(it, entries_.end()) << name;
    if (it == entries_.end()) return {};
    Decoded d = qvltest::DecodeEntry(it->second);
    // A run cut short decodes to no pixels at all, so it shows up here as a wrong count.
    EXPECT_EQ(d.pixels.size(), size_t(d.width * d.height)) << name << " decodes to its extent";
    return d;
  }
  static inline std::map<std::string, Bytes> entries_;
};

TEST_F(BuiltLibrary, ScopesBackgroundKeepsTheTraceAreasClear) {
  Decoded s = Entry("SCOPES.PFM");
  ASSERT_EQ(s.width, 320);
  ASSERT_EQ(s.height, 200);
  ASSERT_TRUE(s.has_palette);
  // Each pair is the left edge and the middle row of an area of 80 by 65 pixels: 220, 50 covers
  // columns 220 to 299 and rows 18 to 82.
  const int origins[4][2] = {{220, 50}, {20, 50}, {20, 150}, {220, 150}};
  for (const auto& o : origins) {
    int cleared = 0;
    for (int y = o[1] - 32; y <= o[1] + 32; ++y) {
      for (int x = o[0]; x < o[0] + 80; ++x) cleared += s.pixels[size_t(y * 320 + x)] == 0;
    }
    EXPECT_EQ(cleared, 80 * 65) << "trace area at " << o[0] << "," << o[1];
  }
  auto rgb = [&](int c) { return s.palette[3 * c] + s.palette[3 * c + 1] + s.palette[3 * c + 2]; };
  EXPECT_EQ(rgb(0), 0);
  EXPECT_GT(rgb(15), 60) << "the trace must stand out from the black area";
}

TEST_F(BuiltLibrary, SpectrumPaletteCarriesTheBarGradients) {
  Decoded s = Entry("SPECTRUM.PFM");
  ASSERT_TRUE(s.has_palette);
  auto lit = [&](int c) { return s.palette[3 * c] + s.palette[3 * c + 1] + s.palette[3 * c + 2]; };
  EXPECT_EQ(lit(0), 0);
  for (int note = 1; note <= 60; ++note) {
    // Twelve notes share a gradient of 32 colours: notes 1 to 11 start at 80, note 12 at 112, note
    // 60 at 240.
    int base = (note / 12) * 32 + 80;
    for (int step = 0; step < 32; ++step) {
      // The gradient of note 60 wraps past 255: step 15 is colour 255, step 16 is colour 0, which
      // must stay black and is skipped, and step 17 is colour 1.
      int c = (base + step) & 0xFF;
      if (c != 0) {
        EXPECT_GT(lit(c), 0) << "note " << note << " step " << step;
      }
    }
  }
  for (int c = 16; c < 80; ++c) EXPECT_GT(lit(c), 0) << "sprite colour " << c;
}

// Places where the pixels of a colour range touch only at a corner: a 2 x 2 block of two
// diagonal pixels in the range and two out of it, which reads as a checkered edge.
int CheckeredCorners(const Decoded& d, int x1, int y1, int x2, int y2, uint8_t lo, uint8_t hi) {
  auto in = [&](int x, int y) {
    uint8_t p = d.pixels[size_t(y * d.width + x)];
    return p >= lo && p <= hi;
  };
  int n = 0;
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) {
      // Each block reaches one pixel right and down, so x2 and y2 may be at most the last column
      // and row.
      n += in(x, y) == in(x + 1, y + 1) && in(x + 1, y) == in(x, y + 1) && in(x, y) != in(x + 1, y);
    }
  }
  return n;
}

TEST_F(BuiltLibrary, TheLettersOfTheLogoAndTheScopesTitleScaleCleanly) {
  Decoded logo = Entry("QUORV.PFB");
  ASSERT_GT(logo.width, 0);
  EXPECT_EQ(CheckeredCorners(logo, 0, 0, logo.width - 1, logo.height - 1, 64, 79), 0)
      << "the gold letters of the logo";
  Decoded scopes = Entry("SCOPES.PFM");
  ASSERT_EQ(scopes.width, 320);
  EXPECT_EQ(CheckeredCorners(scopes, 130, 19, 142, 35, 96, 127), 0) << "the Q of the title";
}

TEST_F(BuiltLibrary, TheMiddleWaveIsDimmerThanTheTraces) {
  Decoded s = Entry("SCOPES.PFM");
  ASSERT_EQ(s.width, 320);
  ASSERT_TRUE(s.has_palette);
  auto lit = [&](int c) { return s.palette[3 * c] + s.palette[3 * c + 1] + s.palette[3 * c + 2]; };
  int wave = 0;
  uint8_t colour = 0;
  for (int y = 74; y <= 126; ++y) {
    for (int x = 128; x <= 191; ++x) {
      uint8_t p = s.pixels[size_t(y * 320 + x)];
      EXPECT_NE(p, 15) << "the traces' own colour at " << x << "," << y;
      if (y == 100 && x == 128) colour = p;  // the wave starts on the middle line
      wave += p == colour;
    }
  }
  EXPECT_GE(wave, 64);
  EXPECT_LT(lit(colour), lit(15));
}

TEST_F(BuiltLibrary, LogoFitsAboveTheSpectrumBand) {
  Decoded logo = Entry("QUORV.PFB");
  EXPECT_FALSE(logo.has_palette);
  // A missing entry has height 0, which would pass the upper limit alone.
  EXPECT_GT(logo.height, 0);
  EXPECT_LE(logo.height, 46);
  // Centred and then moved 10 pixels right, it must still end inside the screen.
  EXPECT_LE((320 - logo.width) / 2 + 10 + logo.width, 320);
}

TEST_F(BuiltLibrary, SpritesAreRoundAndGrowWithTheirSize) {
  for (const char* word : {"BLUE", "GREEN", "RED", "YEL"}) {
    int previous = 0;
    for (int size = 1; size <= 7; ++size) {
      std::string name = word + std::to_string(size) + ".PFB";
      Decoded s = Entry(name);
      // Entry has already recorded the failure; skipping keeps `previous` at the last size that
      // could be read.
      if (s.pixels.empty()) continue;
      EXPECT_FALSE(s.has_palette) << name;
      EXPECT_EQ(s.width, s.height) << name;
      EXPECT_GT(s.width, previous) << name;
      EXPECT_LE(s.width, 12) << name << " would overlap the next channel's line";
      previous = s.width;
      int w = s.width;
      EXPECT_NE(s.pixels[size_t((w / 2) * w + w / 2)], 0) << name << " centre";
      // Sprites under 5 pixels wide may fill their corners.
      if (w >= 5) {
        EXPECT_EQ(s.pixels[0], 0) << name << " corner is transparent";
      }
      for (uint8_t p : s.pixels) {
        if (p != 0) {
          EXPECT_GE(p, 16) << name;
          EXPECT_LT(p, 80) << name;
        }
      }
    }
  }
}

}  // namespace
