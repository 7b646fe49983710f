/*
 * Loads pictures and palettes from small library files written for each test. A test sets the
 * globals, writes TEST.QVL into the program directory and has RunProgram open the library, load
 * one entry and close it. Results come back through the same globals, and a refusal shows as exit
 * code 253 with its reason in ErrorNum. The records are filled with a known byte beforehand, so a
 * test can tell a field that was written from one left alone.
 */
#include "graphics/picture_loader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "support/pc_files.h"
#include "support/qvl_writer.h"
#include "util/errors.h"

namespace {

LibraryFile g_lib;
PictureRecord g_pic;
PaletteBlock g_pal;
std::string g_name;
int16_t g_x, g_y;
uint8_t g_where;

// RunProgram is given a function without arguments, so the entry name, position and memory choice
// reach the loader through the globals.
void OpenAndLoadPicture() {
  OpenLibrary(g_lib, "Q:\\TEST.QVL");
  LoadPicture(g_lib, g_name, g_pic, g_x, g_y, 0, 0, 0, g_where);
  CloseLibrary(g_lib);
}

void OpenAndLoadPalette() {
  OpenLibrary(g_lib, "Q:\\TEST.QVL");
  LoadPalette(g_lib, g_name, g_pal);
  CloseLibrary(g_lib);
}

std::vector<uint8_t> Pixels(const PictureRecord& p) {
  const uint8_t* b = pc::Ptr(p.Block.address);
  return {b, b + p.Width * p.Height};
}

class PictureLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testpc::BootWithProgramDir("picture_loader");
    // The filler shows whether a load touched the record: a skipped picture must leave it, and a
    // loaded one must set Tag and HotX to 0.
    std::memset(static_cast<void*>(&g_pic), 0xCC, sizeof(g_pic));
    g_x = g_y = 0;
    g_where = 0;
    ErrorNum = 0;
  }
  int Load(qvl::Bytes picture, const char* name = "PIC.PFB") {
    // An entry ahead of the picture means the loader has to find it by name and not just read the
    // first data.
    qvl::Library lib{{{"OTHER", qvl::Bytes(3, 9)}, {"PIC.PFB", std::move(picture)}}};
    qvl::WriteFile(dir_ + "/TEST.QVL", lib.Build());
    g_name = name;
    return pc::RunProgram(OpenAndLoadPicture);
  }
  std::string dir_;
};

TEST_F(PictureLoader, DecodesPixelsAndRuns) {
  struct Case {
    const char* what;
    int16_t w, h;
    qvl::Bytes codes;
    qvl::Bytes pixels;
  };
  // FFh starts a run and is followed by colour and count; other bytes are single pixels. So {7,
  // FFh, FFh, 2} gives 7, 255, 255, and a lone pixel of colour 255 has to be stored as a run.
  const Case cases[] = {
      {"one run of 128", 16, 8, {0xFF, 5, 0x80}, qvl::Bytes(128, 5)},
      {"colour FFh as a run", 3, 1, {7, 0xFF, 0xFF, 2}, {7, 255, 255}},
      {"a count of 0 adds nothing", 3, 1, {1, 0xFF, 9, 0, 2, 3}, {1, 2, 3}},
      {"runs across rows", 4, 2, {0xFF, 4, 3, 0xFF, 6, 5}, {4, 4, 4, 6, 6, 6, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework calls SetUp once per test, so the loop calls it again to give each case a
    // fresh machine and cleared globals.
    SetUp();
    // The corners are inclusive: a width of 16 from X1 = 10 ends at X2 = 25.
    ASSERT_EQ(Load(qvl::Picture(10, 20, int16_t(10 + c.w - 1), int16_t(20 + c.h - 1), c.codes)), 0);
    EXPECT_EQ(g_pic.Width, c.w);
    EXPECT_EQ(g_pic.Height, c.h);
    EXPECT_EQ(g_pic.Block.where, 0);
    EXPECT_EQ(g_pic.Block.size, c.w * c.h);
    EXPECT_EQ(Pixels(g_pic), c.pixels);
  }
}

TEST_F(PictureLoader, APaletteBlockIsSkippedBeforeThePixels) {
  // 256 colours of 3 bytes and 32 extra bytes make 800; were they not skipped, the pixels would
  // read 21h.
  qvl::Bytes pal(800, 0x21);
  ASSERT_EQ(Load(qvl::Picture(0, 0, 1, 0, {8, 9}, &pal)), 0);
  EXPECT_EQ(Pixels(g_pic), (qvl::Bytes{8, 9}));
}

TEST_F(PictureLoader, PlacesThePictureAsAskedOrCentred) {
  struct Case {
    int16_t x_arg, y_arg, w, h, x, y;
  };
  // Centring halves what is left of 320 x 200: (320 - 9) / 2 = 155 and (200 - 7) / 2 = 96. One
  // pixel too wide gives -1 / 2 = 0, and an explicit position is kept even off the screen.
  for (Case c : {Case{Centred, 0, 100, 1, 110, 0}, Case{Centred, 0, 321, 1, 0, 0},
                 Case{Centred, Centred, 9, 7, 155, 96}, Case{-3, 250, 2, 2, -3, 250}}) {
    SetUp();
    g_x = c.x_arg;
    g_y = c.y_arg;
    ASSERT_EQ(Load(qvl::Picture(0, 0, int16_t(c.w - 1), int16_t(c.h - 1), {0xFF, 1, 0})), 0);
    EXPECT_EQ(g_pic.X, c.x) << c.w;
    EXPECT_EQ(g_pic.Y, c.y) << c.h;
    EXPECT_EQ(g_pic.Tag, 0);
    EXPECT_EQ(g_pic.HotX, 0);
  }
}

TEST_F(PictureLoader, TheHeaderWithOnlyX1SetIsSkipped) {
  PictureRecord before = g_pic;
  uint32_t free_before = pc::MemAvail();
  // X2 lies before X1 here too, yet this header is no error: the load ends normally, with the
  // record and the free memory as they were.
  ASSERT_EQ(Load(qvl::Picture(5, 0, 0, 0, {1, 2, 3})), 0);
  EXPECT_EQ(std::memcmp(&g_pic, &before, sizeof(g_pic)), 0);
  EXPECT_EQ(pc::MemAvail(), free_before);
}

pc::FarPtr g_guard;

void LoadBesideAGuard() {
  // First fit puts the picture's 8-byte block just below the guard.
  pc::FarPtr slot = pc::GetMem(8);
  g_guard = pc::GetMem(8);
  std::memset(pc::Ptr(g_guard), 0xAA, 8);
  pc::FreeMem(slot, 8);
  OpenAndLoadPicture();
  EXPECT_EQ(g_pic.Block.address, slot);
}

TEST_F(PictureLoader, CodesBeyondTheSizeAreDropped) {
  // A 2 x 2 picture has room for 4 pixels; the fifth code and the run of 200 come after it is
  // full, and that run would reach into the guard if it were written.
  qvl::Library lib{{{"PIC.PFB", qvl::Picture(0, 0, 1, 1, {1, 2, 3, 4, 5, 0xFF, 6, 200, 7})}}};
  qvl::WriteFile(dir_ + "/TEST.QVL", lib.Build());
  g_name = "PIC.PFB";
  ASSERT_EQ(pc::RunProgram(LoadBesideAGuard), 0);
  EXPECT_EQ(Pixels(g_pic), (qvl::Bytes{1, 2, 3, 4}));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pc::Ptr(g_guard)[i], 0xAA);
}

TEST_F(PictureLoader, RefusalsAndTheirErrors) {
  struct Case {
    const char* what;
    qvl::Bytes picture;
    const char* name;
    uint8_t where;
    uint16_t error;
  };
  // The sizes just pass their limits: 320 x 205 is 65600 pixels, and -32768 to 32767 is 65536
  // columns. The first case differs from the stored name only in case, so lookup is
  // case-sensitive.
  const Case cases[] = {
      {"an entry not in the library", qvl::Picture(0, 0, 0, 0, {1}), "pic.pfb", 0, 21},
      {"X2 before X1", qvl::Picture(10, 0, 8, 3, {1}), "PIC.PFB", 0, 18},
      {"Y2 before Y1", qvl::Picture(0, 4, 3, 2, {1}), "PIC.PFB", 0, 18},
      {"above 65535 pixels", qvl::Picture(0, 0, 319, 204, {1}), "PIC.PFB", 0, 18},
      {"a width past 16 bits", qvl::Picture(-32768, 0, 32767, 0, {1}), "PIC.PFB", 0, 18},
      {"EMS has no room", qvl::Picture(0, 0, 3, 3, {1}), "PIC.PFB", 1, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    g_where = c.where;
    EXPECT_EQ(Load(c.picture, c.name), 253);
    EXPECT_EQ(ErrorNum, c.error);
  }
}

void AllocTooMuch() {
  // Leaves 1000 bytes, just what a 100 x 10 picture needs; an exact fit is refused as well.
  pc::GetMem(pc::MemAvail() - 1000);
  AllocPicture(0, g_pic, 100, 10);
}

TEST_F(PictureLoader, AnAllocationNotBelowTheFreeMemoryIsError18) {
  EXPECT_EQ(pc::RunProgram(AllocTooMuch), 253);
  EXPECT_EQ(ErrorNum, 18);
  EXPECT_EQ(g_pic.Block.size, 0);
}

class PaletteLoader : public PictureLoader {
 protected:
  int LoadPal(const char* name) {
    qvl::Bytes pal(800);
    // Each byte follows from its offset, so a field shows where it was read: Colours[1][0] is byte
    // 3 and Extra[31] is byte 799.
    for (size_t i = 0; i < pal.size(); ++i) pal[i] = uint8_t(i % 64);
    qvl::Library lib{{{"WITH.PFM", qvl::Picture(0, 0, 0, 0, {1}, &pal)},
                      {"WITHOUT.PFB", qvl::Picture(0, 0, 0, 0, {1})}}};
    qvl::WriteFile(dir_ + "/TEST.QVL", lib.Build());
    std::memset(&g_pal, 0x11, sizeof(g_pal));
    g_name = name;
    return pc::RunProgram(OpenAndLoadPalette);
  }
};

TEST_F(PaletteLoader, TakesTheBlockGivesWhiteWithoutOneAndKeepsItWhenMissing) {
  ASSERT_EQ(LoadPal("WITH.PFM"), 0);
  EXPECT_EQ(g_pal.Colours[1][0], 3);
  EXPECT_EQ(g_pal.Colours[255][2], (255 * 3 + 2) % 64);
  EXPECT_EQ(g_pal.Extra[31], 799 % 64);

  ASSERT_EQ(LoadPal("WITHOUT.PFB"), 0);
  // Without a palette block all 800 bytes become 63, the highest level of a 6-bit colour channel,
  // the extra bytes included.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&g_pal), 800), std::string(800, 63));

  // Unlike a missing picture, a missing palette ends without an error and leaves the caller's
  // block unchanged.
  ASSERT_EQ(LoadPal("NOPE.PFM"), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&g_pal), 800), std::string(800, 0x11));
}

}  // namespace
