// The window's 8 x 16 code page 437 font, read from a PSF console font (gzip or plain).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace host {

constexpr int kGlyphRows = 16;

// Each glyph's rows, bit 7 leftmost, by code page 437 code.
struct Font {
  std::array<std::array<uint8_t, kGlyphRows>, 256> glyphs{};
};

// Reads a PSF1 or PSF2 font of 8 x 16 glyphs; with a Unicode table its glyphs are found
// by the code page's characters, otherwise taken in order.
bool LoadFont(const std::string& path, Font& font, std::string& error);

}  // namespace host
