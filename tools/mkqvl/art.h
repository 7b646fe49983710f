// The pictures of the VGA views, drawn in code.
#pragma once

#include "qvl_file.h"

namespace mkqvl {

// Colours of the sprite sets, in the order of the library's entries.
enum class SpriteSet { kBlue, kGreen, kRed, kYellow };

Picture ScopesArt();    // 320 × 200, over the scope view's palette
Picture SpectrumArt();  // 320 × 200: the spectrum view's bars and frame, over its palette
Picture LogoArt();      // at most 46 rows, over the spectrum palette
Picture SpriteArt(SpriteSet set, int size);  // size 1..7; colour 0 is transparent

// Sprite diameter in pixels for size 1..7.
int SpriteDiameter(int size);

}  // namespace mkqvl
