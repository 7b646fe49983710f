// Draws the views' pictures and writes the resource library: mkqvl OUTPUT.QVL
// [--preview DIR], the second writing a PNG of every picture into DIR.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "art.h"
#include "palettes.h"
#include "png_preview.h"
#include "qvl_file.h"

using namespace mkqvl;

// Returns 2 for wrong arguments and 1 when the library or a preview cannot be written.
int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--preview") == 0)) {
    std::fprintf(stderr, "usage: mkqvl OUTPUT.QVL [--preview DIR]\n");
    return 2;
  }
  Palette scopes = ScopesPalette(), spectrum = SpectrumPalette();
  Picture scopes_art = ScopesArt(), spectrum_art = SpectrumArt(), logo = LogoArt();
  // The logo and sprites carry no palette because their colours index the spectrum view's. These
  // three entries must stay ahead of the sprites, as the preview names below count on it.
  std::vector<LibraryEntry> entries = {{"SCOPES.PFM", PictureEntry(scopes_art, &scopes)},
                                       {"SPECTRUM.PFM", PictureEntry(spectrum_art, &spectrum)},
                                       {"QUORV.PFB", PictureEntry(logo, nullptr)}};
  const char* words[4] = {"BLUE", "GREEN", "RED", "YEL"};
  std::vector<Picture> sprites;
  // The set number is both the index into words and the SpriteSet value, so the two orders must
  // match; set 1 at size 3 gives GREEN3.PFB.
  for (int set = 0; set < 4; ++set) {
    for (int size = 1; size <= 7; ++size) {
      sprites.push_back(SpriteArt(SpriteSet(set), size));
      entries.push_back(
          {words[set] + std::to_string(size) + ".PFB", PictureEntry(sprites.back(), nullptr)});
    }
  }
  Bytes library = LibraryFile(entries);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(library.data()), std::streamsize(library.size()));
  if (!out) {
    std::fprintf(stderr, "mkqvl: cannot write %s\n", argv[1]);
    return 1;
  }
  // Previews come after the library is written, so a failure here does not undo it. The first
  // failed preview stops the rest.
  if (argc == 4) {
    std::string dir = argv[3];
    bool ok = WritePreview(dir + "/scopes.png", scopes_art, scopes, 2) &&
              WritePreview(dir + "/spectrum.png", spectrum_art, spectrum, 2) &&
              WritePreview(dir + "/logo.png", logo, spectrum, 2);
    for (size_t i = 0; i < sprites.size() && ok; ++i) {
      // Skips the three entries before the sprites: sprite 7 is entries[10], GREEN1.PFB, previewed
      // as GREEN1.PFB.png.
      ok = WritePreview(dir + "/" + entries[i + 3].name + ".png", sprites[i], spectrum, 8);
    }
    if (!ok) {
      std::fprintf(stderr, "mkqvl: no PNG previews written to %s\n", dir.c_str());
      return 1;
    }
  }
  return 0;
}
