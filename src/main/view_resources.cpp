/*
 * Holds the pictures and palettes of the graphics views. ViewResourcesStart empties them, then
 * LoadViewResources fills them in one go from a library that is open just for that time.
 */
#include "main/view_resources.h"

#include <cstring>
#include <string>

#include "graphics/picture_loader.h"
#include "main/directories.h"

LibraryFile ResourceLibrary;
PictureRecord ScopesPicture;
PaletteBlock ScopesPalette;
PaletteBlock SpectrumPalette;
PictureRecord LogoPicture;
PictureRecord Sprites[4][8];

namespace {

// The sprite entries' colour words, by colour set.
constexpr const char* SpriteColours[4] = {"BLUE", "GREEN", "RED", "YEL"};

}  // namespace

void ViewResourcesStart() {
  ResourceLibrary = LibraryFile{};
  ScopesPicture = PictureRecord{};
  std::memset(&ScopesPalette, 0, sizeof(ScopesPalette));
  std::memset(&SpectrumPalette, 0, sizeof(SpectrumPalette));
  LogoPicture = PictureRecord{};
  for (auto& set : Sprites) {
    for (auto& sprite : set) sprite = PictureRecord{};
  }
}

void LoadViewResources() {
  OpenLibrary(ResourceLibrary, std::string(ProgramDir.View()) + "QVMOD.QVL");
  LoadPicture(ResourceLibrary, "SCOPES.PFM", ScopesPicture, 0, 0, 0, 0, 0, 0);
  LoadPalette(ResourceLibrary, "SCOPES.PFM", ScopesPalette);
  LoadPalette(ResourceLibrary, "SPECTRUM.PFM", SpectrumPalette);
  LoadPicture(ResourceLibrary, "QUORV.PFB", LogoPicture, Centred, 0, 0, 0, 0, 0);
  LogoPicture.X += 10;
  for (int set = 0; set < 4; ++set) {
    // Sprites are numbered by note level, so set 0 and k 3 load "BLUE3.PFB". Entry 0 stays empty,
    // as DrawSpectrum skips level 0.
    for (int k = 1; k <= 7; ++k) {
      std::string name = std::string(SpriteColours[set]) + char('0' + k) + ".PFB";
      PictureRecord& sprite = Sprites[set][k];
      LoadPicture(ResourceLibrary, name, sprite, 0, 0, 0, 0, 0, 0);
      // DrawSpectrum subtracts this half size from the note's place, which centres sprites of
      // different sizes on the same spot.
      sprite.HotX = int16_t(sprite.Width / 2);
      sprite.HotY = int16_t(sprite.Height / 2);
    }
  }
  CloseLibrary(ResourceLibrary);
}
