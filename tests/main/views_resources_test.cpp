/*
 * Builds small picture libraries in memory, writes them to the program directory and loads them as
 * a program on the simulated machine. ViewLibrary gives a complete library, which the tests then
 * spoil in one place. Results are read from the global pictures, palettes and sprites, and
 * failures from the exit code together with ErrorNum.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "main/directories.h"
#include "main/view_resources.h"
#include "platform/rtl/runtime.h"
#include "support/pc_files.h"
#include "support/qvl_writer.h"
#include "util/errors.h"

namespace {

// The position of a name is the set number in Sprites, so BLUE pictures land in set 0 and YEL in
// set 3.
const char* const kColours[4] = {"BLUE", "GREEN", "RED", "YEL"};

// A picture entry of w x h pixels of one colour, with a palette block when given.
qvl::Bytes Solid(int w, int h, uint8_t colour, const qvl::Bytes* pal = nullptr) {
  // The corners are inclusive, so a picture w pixels wide runs from 0 to w - 1.
  return qvl::Picture(0, 0, int16_t(w - 1), int16_t(h - 1),
                      qvl::Encode(qvl::Bytes(size_t(w * h), colour)), pal);
}

// The library the views need; sprite k of set s is (k + 2) x k, colour 16 + s.
qvl::Library ViewLibrary() {
  // A colour takes three bytes, so offset 3 is the red of colour 1 and offset 5 its blue.
  qvl::Bytes scopes_pal(800, 0), spectrum_pal(800, 0);
  scopes_pal[3] = 63;
  spectrum_pal[5] = 42;
  // The order of entries matters to the tests: they spoil entries 0 and 1 by index and remove
  // YEL7.PFB as the last one.
  qvl::Library lib({{"SCOPES.PFM", Solid(320, 200, 3, &scopes_pal)},
                    {"SPECTRUM.PFM", Solid(1, 1, 0, &spectrum_pal)},
                    {"QUORV.PFB", Solid(100, 40, 20)}});
  for (int s = 0; s < 4; ++s) {
    for (int k = 1; k <= 7; ++k) {
      lib.entries.push_back(
          {std::string(kColours[s]) + char('0' + k) + ".PFB", Solid(k + 2, k, uint8_t(16 + s))});
    }
  }
  return lib;
}

// Runs under pc::RunProgram, so when loading halts, only this run ends and its exit code comes
// back to the test.
void LoadFromProgramDir() {
  ProgramDir = "Q:\\";
  LoadViewResources();
}

class ViewResources : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testpc::BootWithProgramDir("view_resources");
    ViewResourcesStart();
    // ErrorNum is global, so an error from an earlier test would otherwise still be there.
    ErrorNum = 0;
  }
  int Run(const qvl::Library& lib) {
    qvl::WriteFile(dir_ + "/QVMOD.QVL", lib.Build());
    return pc::RunProgram(LoadFromProgramDir);
  }
  std::string dir_;
};

TEST_F(ViewResources, LoadsEveryPictureAndPalette) {
  ASSERT_EQ(Run(ViewLibrary()), 0);
  EXPECT_EQ(ScopesPicture.Width, 320);
  EXPECT_EQ(ScopesPicture.X, 0);
  // Index 63999 is the last of 320 * 200 pixels, so the picture was decoded to its end.
  EXPECT_EQ(pc::Ptr(ScopesPicture.Block.address)[63999], 3);
  EXPECT_EQ(ScopesPalette.Colours[1][0], 63);
  EXPECT_EQ(SpectrumPalette.Colours[1][2], 42);
  // (320 - 100) / 2 = 110, and 10 more makes 120.
  EXPECT_EQ(LogoPicture.X, 120);  // centred, then 10 to the right
  EXPECT_EQ(LogoPicture.Y, 0);
  EXPECT_EQ(pc::Ptr(LogoPicture.Block.address)[0], 20);
  for (int s = 0; s < 4; ++s) {
    for (int k = 1; k <= 7; ++k) {
      const PictureRecord& p = Sprites[s][k];
      EXPECT_EQ(p.Width, k + 2);
      EXPECT_EQ(p.HotX, (k + 2) / 2);
      EXPECT_EQ(p.HotY, k / 2);
      EXPECT_EQ(pc::Ptr(p.Block.address)[0], 16 + s);
    }
  }
  EXPECT_EQ(Sprites[0][7].Width, 9);  // a 9 x 7 sprite has its hot spot at (4, 3)
  EXPECT_EQ(Sprites[0][7].HotX, 4);
  EXPECT_EQ(Sprites[0][7].HotY, 3);
}

TEST_F(ViewResources, AMissingPaletteStaysZero) {
  qvl::Library lib = ViewLibrary();
  // The entry exists but under a name the loader does not look for. Loading still succeeds, so
  // this palette is optional.
  lib.entries[1].name = "SPECTRUM.PFX";
  ASSERT_EQ(Run(lib), 0);
  PaletteBlock zero{};
  EXPECT_EQ(std::memcmp(&SpectrumPalette, &zero, sizeof(zero)), 0);
}

TEST_F(ViewResources, BrokenLibrariesEndTheProgram) {
  struct Case {
    const char* what;
    void (*spoil)(qvl::Library&);
    int exit_code;
    uint16_t error;
  };
  // The lower-case name counts as missing, so names are matched by case. A missing picture gives
  // error 21 and an empty library 29, both with exit code 253.
  const Case cases[] = {
      {"no SCOPES.PFM", [](qvl::Library& l) { l.entries[0].name = "scopes.pfm"; }, 253, 21},
      {"no YEL7.PFB", [](qvl::Library& l) { l.entries.pop_back(); }, 253, 21},
      {"EntryCount 0", [](qvl::Library& l) { l.entry_count = 0; }, 253, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh machine and a cleared ErrorNum, because the one before it ended in a
    // halt.
    SetUp();
    qvl::Library lib = ViewLibrary();
    c.spoil(lib);
    EXPECT_EQ(Run(lib), c.exit_code);
    EXPECT_EQ(ErrorNum, c.error);
  }
}

TEST_F(ViewResources, AMissingLibraryEndsWithDosError2) {
  // No library is written first. The DOS error becomes the exit code itself, and ErrorNum stays
  // untouched.
  EXPECT_EQ(pc::RunProgram(LoadFromProgramDir), 2);
  EXPECT_EQ(ErrorNum, 0);
}

}  // namespace
