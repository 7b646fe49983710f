/*
 * Checks how the emulated PC's screen ends up in files: code page 437 bytes as UTF-8, text rows
 * and dumps, and palette PNGs read back through libpng. The Screen fixture boots the machine and
 * pokes characters, attributes and the BIOS mode byte into its memory. The screen writers are
 * given just a path and an error string and take the picture from that machine, so cells and mode
 * must be in place before the call. Output goes to one shared folder that no test empties.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/files/png_writer.h"
#include "host/files/screen_files.h"
#include "host/screen/cp437.h"
#include "host/screen/text_screen.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/core/ports.h"
#include "platform/devices/vga.h"
#include "support/test_files.h"

namespace host {
namespace {

std::string Utf8(uint8_t code) {
  std::string s;
  AppendCp437(s, code);
  return s;
}

// Code 00h becomes a plain space but FFh a no-break space, and 01h and 7Fh give glyphs rather than
// control characters.
TEST(Cp437, GlyphsInUtf8) {
  EXPECT_EQ(Utf8('A'), "A");
  EXPECT_EQ(Utf8(0x00), " ");
  EXPECT_EQ(Utf8(0x01), "\u263A");
  EXPECT_EQ(Utf8(0x7F), "\u2302");
  EXPECT_EQ(Utf8(0x81), "\u00FC");
  EXPECT_EQ(Utf8(0xB0), "\u2591");
  EXPECT_EQ(Utf8(0xC9), "\u2554");
  EXPECT_EQ(Utf8(0xDB), "\u2588");
  EXPECT_EQ(Utf8(0xE1), "\u00DF");
  EXPECT_EQ(Utf8(0xFE), "\u25A0");
  EXPECT_EQ(Utf8(0xFF), "\u00A0");
}

std::filesystem::path TestDir() {
  auto dir = testsupport::TestFilesDir() / "host";
  std::filesystem::create_directories(dir);
  return dir;
}

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// comparison in the caller.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Boot(pc::MachineSettings{});
    for (int i = 0; i < 80 * 25; ++i) Put(i / 80, i % 80, ' ', 0x07);
  }
  // A cell is two bytes, the character first and the attribute after it: row 4, column 79 is (4 *
  // 80 + 79) * 2 = 798, with its attribute at 799.
  static void Put(int row, int col, uint8_t ch, uint8_t attr) {
    uint16_t off = uint16_t((row * 80 + col) * 2);
    pc::PokeB(pc::FarPtr{off, pc::kTextSeg}, ch);
    pc::PokeB(pc::FarPtr{uint16_t(off + 1), pc::kTextSeg}, attr);
  }
  static void Write(int row, int col, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) Put(row, col + int(i), uint8_t(text[i]), attr);
  }
  // Changes the mode byte alone, without INT 10h, so the cells a test has already written stay as
  // they are.
  static void SetMode(uint8_t mode) { pc::PokeB(pc::FarPtr{0x49, pc::kBiosDataSeg}, mode); }
};

// Rows 1 and 3 stay as empty strings because later rows have text, while rows 6 to 24 are dropped.
// The 00h at the end of row 0 counts as blank and is trimmed.
TEST_F(Screen, RowsUpToTheLastNonBlankWithoutTrailingBlanks) {
  Write(0, 0, "Hello", 0x0F);
  Put(0, 79, 0x00, 0x07);  // drawn blank
  Write(2, 3, "\xC9\xCD\xBB", 0x1E);
  Put(4, 79, 'x', 0x07);
  Put(5, 10, 0xFF, 0x07);  // a no-break space is a character, not a blank
  std::vector<std::string> rows = ScreenRows(ReadTextCells());
  EXPECT_EQ(rows, (std::vector<std::string>{"Hello", "", "   \u2554\u2550\u2557", "",
                                            std::string(79, ' ') + "x",
                                            std::string(10, ' ') + "\u00A0"}));
}

TEST_F(Screen, BlankScreenHasNoRows) { EXPECT_TRUE(ScreenRows(ReadTextCells()).empty()); }

TEST_F(Screen, DumpHasEachRowsTextAndAttributes) {
  Write(1, 0, "Hi", 0x4F);
  Put(1, 79, 0xB0, 0x8E);
  std::filesystem::path path = TestDir() / "dump.txt";
  std::string error;
  ASSERT_TRUE(WriteDump(path.string(), error)) << error;
  std::istringstream dump(ReadAll(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(dump, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u + 2 * 25);
  EXPECT_EQ(lines[0].rfind("qvmod text screen 80 x 25 at ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], std::string(80, ' '));
  EXPECT_EQ(lines[3], "Hi" + std::string(77, ' ') + "\u2591");  // row text is not trimmed
  // Two hex digits a cell: two cells of 4F, 77 untouched ones of 07 and the last of 8E make up the
  // 80 columns.
  std::string attributes = "4F4F";
  for (int i = 0; i < 77; ++i) attributes += "07";
  EXPECT_EQ(lines[4], attributes + "8E");
}

TEST_F(Screen, FilesThatCannotBeWrittenAreReported) {
  std::string error;
  std::string path = (TestDir() / "no-such-folder" / "x.txt").string();
  EXPECT_FALSE(WriteDump(path, error));
  EXPECT_NE(error.find(path), std::string::npos);
  // WriteScreenPng refuses text modes, so mode 13h is set first to leave the missing folder as the
  // reason for failing.
  SetMode(0x13);
  EXPECT_FALSE(WriteScreenPng(path, error));
}

struct Png {
  int width = 0, height = 0;
  std::vector<png_color> palette;
  std::vector<uint8_t> pixels;
};

// Reads rows as one byte per pixel, so the file must hold 8-bit palette indices. A file that
// cannot be opened gives a Png of size 0 x 0.
Png ReadPng(const std::string& path) {
  Png out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  out.width = int(png_get_image_width(png, info));
  out.height = int(png_get_image_height(png, info));
  png_colorp pal = nullptr;
  int n = 0;
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
      png_get_PLTE(png, info, &pal, &n)) {
    // The palette belongs to libpng's info struct, which is destroyed below, so it is copied here.
    out.palette.assign(pal, pal + n);
  }
  out.pixels.resize(size_t(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    png_read_row(png, out.pixels.data() + y * out.width, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return out;
}

// Full scale must stay full scale: 63 becomes 255, not the 252 that multiplying by four would
// give, and likewise 32 becomes 130 rather than 128.
TEST(PngWriter, PaletteScaledFromSixToEightBits) {
  std::array<pc::DacEntry, 256> dac{};
  dac[1] = {63, 0, 32};
  dac[255] = {1, 62, 63};
  const uint8_t pixels[] = {0, 1, 255, 1, 0, 7};
  std::string path = (TestDir() / "small.png").string();
  std::string error;
  ASSERT_TRUE(WritePng(path, 3, 2, pixels, dac, error)) << error;
  Png png = ReadPng(path);
  EXPECT_EQ(png.width, 3);
  EXPECT_EQ(png.height, 2);
  EXPECT_EQ(png.pixels, std::vector<uint8_t>(pixels, pixels + 6));
  ASSERT_EQ(png.palette.size(), 256u);
  auto rgb = [&](int i) {
    return std::vector<int>{png.palette[i].red, png.palette[i].green, png.palette[i].blue};
  };
  EXPECT_EQ(rgb(0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rgb(1), (std::vector<int>{255, 0, 130}));
  EXPECT_EQ(rgb(255), (std::vector<int>{4, 251, 255}));
}

TEST_F(Screen, ShotIsAPngInMode13hAndADumpInText) {
  std::string error;
  std::string png_path = (TestDir() / "shot.png").string();
  std::string dump_path = (TestDir() / "shot.txt").string();
  // Files left by an earlier run would otherwise pass for this run's output.
  std::filesystem::remove(png_path);
  std::filesystem::remove(dump_path);

  Write(0, 0, "text", 0x07);
  SetMode(0x03);
  ASSERT_TRUE(WriteShot(dump_path, error)) << error;
  // The line break before the word shows that row 0 starts its own line, the blank after it that
  // the row is not trimmed.
  EXPECT_NE(ReadAll(dump_path).find("\ntext "), std::string::npos);
  EXPECT_FALSE(WriteScreenPng(png_path, error));
  EXPECT_NE(error.find("mode 13h"), std::string::npos);

  SetMode(0x13);
  // Offset 320 * 199 + 319 = 63999 is the last of the 64000 pixels, so finding it at the end shows
  // that the whole picture was written.
  pc::PokeB(pc::FarPtr{320 * 199 + 319, pc::kVgaGraphicsSeg}, 42);
  ASSERT_TRUE(WriteShot(png_path, error)) << error;
  Png png = ReadPng(png_path);
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 200);
  ASSERT_EQ(png.pixels.size(), 64000u);
  EXPECT_EQ(png.pixels.back(), 42);
}

TEST_F(Screen, LastGraphicsPngKeepsTheFrameShownBeforeTheModeWentBackToText) {
  std::string error;
  const std::string path = (TestDir() / "last.png").string();
  std::filesystem::remove(path);
  // With only AL filled in, AH is 0, which is INT 10h's set-mode function; the mode really changes
  // here, unlike with SetMode.
  const auto bios_mode = [](uint8_t mode) {
    pc::Regs r;
    r.ax = mode;
    pc::Intr(0x10, r);
  };
  EXPECT_FALSE(WriteLastGraphicsPng(path, error)) << "no mode 13h yet";
  EXPECT_NE(error.find("mode 13h"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path));

  bios_mode(0x13);
  pc::PokeB(pc::FarPtr{320 * 199 + 319, pc::kVgaGraphicsSeg}, 42);
  // Port 3C8h selects the palette entry to write, and 3C9h then takes its red, green and blue in
  // turn, 6 bits each; the 63 is read back as 255.
  pc::OutB(0x3C8, 42);
  for (uint8_t c : {63, 0, 0}) pc::OutB(0x3C9, c);
  bios_mode(0x03);
  Write(0, 0, "back in text", 0x07);
  ASSERT_TRUE(WriteLastGraphicsPng(path, error)) << error;
  Png png = ReadPng(path);
  ASSERT_EQ(png.pixels.size(), 64000u);
  EXPECT_EQ(png.pixels.back(), 42);
  ASSERT_EQ(png.palette.size(), 256u);
  EXPECT_EQ(png.palette[42].red, 255);
  EXPECT_EQ(png.palette[42].green, 0);
  EXPECT_FALSE(WriteScreenPng(path, error)) << "the screen itself is text";
}

}  // namespace
}  // namespace host
