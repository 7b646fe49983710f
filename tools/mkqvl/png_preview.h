// PNG previews of the pictures, to look at the art.
#pragma once

#include <string>

#include "qvl_file.h"

namespace mkqvl {

// Writes the picture in its palette, each pixel as scale × scale. False when the file
// cannot be written.
bool WritePreview(const std::string& path, const Picture& pic, const Palette& pal, int scale);

}  // namespace mkqvl
