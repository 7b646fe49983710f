// Picture entries and the resource library file that holds them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "run_length.h"

namespace mkqvl {

// 256 colours of 6-bit red, green and blue.
using Palette = std::array<std::array<uint8_t, 3>, 256>;

struct Picture {
  int width = 0;
  int height = 0;
  Bytes pixels;  // height rows of width colours
};

// The 20-byte header, the 800-byte palette block when a palette is given, and the codes.
Bytes PictureEntry(const Picture& pic, const Palette* palette);

struct LibraryEntry {
  std::string name;  // at most 12 characters
  Bytes data;
};

// The 14-byte header, the entries' data, and the directory of 21-byte entries at the end.
Bytes LibraryFile(const std::vector<LibraryEntry>& entries);

}  // namespace mkqvl
