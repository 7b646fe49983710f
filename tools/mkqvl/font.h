// A small bitmap font of our own: capitals, digits and a few signs, 5 × 7 pixels each.
#pragma once

#include <string_view>

#include "canvas.h"

namespace mkqvl {

// The text as a mask, one blank column between letters; unknown characters are blank.
Mask TextMask(std::string_view text);

}  // namespace mkqvl
