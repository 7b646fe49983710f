#include <gtest/gtest.h>

#include <filesystem>

#include "main/directories.h"
#include "main/view_resources.h"
#include "platform/core/machine.h"
#include "platform/rtl/runtime.h"

namespace {

void LoadBuiltLibrary() {
  ProgramDir = "Q:\\";
  LoadViewResources();
}

// The library the build makes must load and fit the views' geometry.
TEST(BuiltLibrary, LoadsAndFitsTheViews) {
  ASSERT_TRUE(std::filesystem::exists(std::string(QVMOD_BUILD_DIR) + "/QVMOD.QVL"));
  pc::MachineSettings s;
  s.program_dir = QVMOD_BUILD_DIR;
  pc::Boot(s);
  ViewResourcesStart();
  ASSERT_EQ(pc::RunProgram(LoadBuiltLibrary), 0);
  ASSERT_EQ(ScopesPicture.Width, 320);
  ASSERT_EQ(ScopesPicture.Height, 200);
  const uint8_t* scopes = pc::Ptr(ScopesPicture.Block.address);
  const int origins[4][2] = {{220, 50}, {20, 50}, {20, 150}, {220, 150}};
  for (const auto& o : origins) {
    for (int y = o[1] - 32; y <= o[1] + 32; ++y) {
      for (int x = o[0]; x < o[0] + 80; ++x) ASSERT_EQ(scopes[y * 320 + x], 0) << x << "," << y;
    }
  }
  EXPECT_LE(LogoPicture.Y + LogoPicture.Height, 47);  // above the sprite band
  EXPECT_GE(LogoPicture.X, 0);
  EXPECT_LE(LogoPicture.X + LogoPicture.Width, 320);
  for (int set = 0; set < 4; ++set) {
    for (int k = 2; k <= 7; ++k) EXPECT_GE(Sprites[set][k].Width, Sprites[set][k - 1].Width);
  }
  // Colour 0 stays black in both palettes; the frame colour is bright enough to see.
  for (const PaletteBlock* pal : {&ScopesPalette, &SpectrumPalette}) {
    EXPECT_EQ(pal->Colours[0][0] + pal->Colours[0][1] + pal->Colours[0][2], 0);
  }
  EXPECT_GT(SpectrumPalette.Colours[0xA6][0] + SpectrumPalette.Colours[0xA6][1] +
                SpectrumPalette.Colours[0xA6][2],
            30);
}

}  // namespace
