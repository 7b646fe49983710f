/*
 * Checks the run-length encoder and the picture entry writer against the separate decoder in
 * picture_decode.h. Most expectations are round trips, so they hold for any valid choice of runs.
 * A few fix the exact codes or the entry size, which a round trip alone would not notice.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qvl_file.h"
#include "run_length.h"
#include "tools_mkqvl/picture_decode.h"

namespace {

using mkqvl::Bytes;

Bytes Repeat(uint8_t colour, size_t n) { return Bytes(n, colour); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(RunLength, DecodingTheCodesGivesBackThePixels) {
  Bytes ramp;
  for (int i = 0; i < 256; ++i) ramp.push_back(uint8_t(i));
  const struct {
    const char* what;
    Bytes pixels;
  } cases[] = {
      {"one FFh pixel", {0xFF}},
      {"FFh pixels between others", {7, 0xFF, 0xFF, 2, 0xFF}},
      {"a long FFh run", Repeat(0xFF, 300)},
      {"runs longer than a count holds", Repeat(0, 600)},
      {"repeats of one to four", {1, 2, 2, 3, 3, 3, 4, 4, 4, 4}},
      {"every colour once", ramp},
      {"runs cut exactly at 255", Join({Repeat(9, 255), Repeat(9, 255), {9}})},
  };
  for (const auto& c : cases) {
    // FFh marks a run, so a pixel of that colour must itself be written as a run, even when it
    // stands alone; the first two cases and the ramp's last colour depend on this.
    Bytes codes = mkqvl::EncodePixels(c.pixels);
    EXPECT_EQ(qvltest::DecodeCodes(codes), c.pixels) << c.what;
  }
}

TEST(RunLength, LongRepeatsBecomeRuns) {
  // A run is FFh, colour, count, and the count is one byte: 600 = 255 + 255 + 90.
  EXPECT_EQ(mkqvl::EncodePixels(Repeat(0, 600)), (Bytes{0xFF, 0, 255, 0xFF, 0, 255, 0xFF, 0, 90}));
  EXPECT_EQ(mkqvl::EncodePixels({5, 5, 5}), (Bytes{5, 5, 5}));
}

TEST(PictureEntry, HeaderGivesTheExtentAndThePaletteFlag) {
  mkqvl::Picture pic{16, 8, Repeat(5, 128)};
  mkqvl::Palette pal{};
  pal[1] = {63, 0, 70};  // a component above 63 keeps its low six bits
  Bytes with = mkqvl::PictureEntry(pic, &pal);
  Bytes without = mkqvl::PictureEntry(pic, nullptr);
  qvltest::Decoded a = qvltest::DecodeEntry(with);
  qvltest::Decoded b = qvltest::DecodeEntry(without);
  EXPECT_EQ(a.width, 16);
  EXPECT_EQ(a.height, 8);
  ASSERT_TRUE(a.has_palette);
  EXPECT_EQ(a.palette[3], 63);
  // Colour 1 starts at palette byte 3, so byte 5 is its third component: 70 - 64 = 6.
  EXPECT_EQ(a.palette[5], 6);
  EXPECT_EQ(a.pixels, pic.pixels);
  EXPECT_FALSE(b.has_palette);
  EXPECT_EQ(b.pixels, pic.pixels);
  EXPECT_EQ(without.size(), 20u + 3u);  // the codes are the one run FFh, 05h, 80h
}

}  // namespace
