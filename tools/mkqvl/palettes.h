// The palettes of the two views and the colour indexes the pictures draw with.
#pragma once

#include <cstdint>

#include "qvl_file.h"

namespace mkqvl {

namespace scopes {
constexpr uint8_t kBlack = 0;  // the trace areas, which the view clears to colour 0
constexpr uint8_t kText = 1;
constexpr uint8_t kShadow = 2;
constexpr uint8_t kTraceFrame = 3;
constexpr uint8_t kGlow = 4;
constexpr uint8_t kTrace = 15;       // the view draws its traces in colour 15
constexpr uint8_t kBackground = 16;  // 32 steps, top to bottom
constexpr uint8_t kPanel = 48;       // 32 steps, top to bottom
constexpr uint8_t kBevelLight = 80;  // 8 steps
constexpr uint8_t kBevelDark = 88;   // 8 steps
constexpr uint8_t kTitle = 96;       // 32 steps, top to bottom
}  // namespace scopes

namespace spectrum {
// Sprite and logo shades: 16 per colour set, darkest first, from 16 to 79.
constexpr uint8_t kSetBase[4] = {16, 32, 48, 64};  // blue, green, red, yellow
constexpr int kShades = 16;
constexpr uint8_t kFrame = 0xA6;  // the view frames its bars in this colour
// The view lights row i of a note's bar (0 at the top) in colour base + i.
constexpr uint8_t BarBase(int note) { return uint8_t((note / 12) * 32 + 80); }
}  // namespace spectrum

Palette ScopesPalette();
Palette SpectrumPalette();

}  // namespace mkqvl
