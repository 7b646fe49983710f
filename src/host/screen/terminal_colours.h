// Colours as the terminal takes them: 24-bit, or the nearest of xterm's 256.
#pragma once

#include <cstdint>

#include "host/base/vga_colours.h"

namespace host {

enum class ColourDepth { kDirect, kXterm256 };

// 24-bit when COLORTERM (may be null) says truecolor or 24bit, or when the terminal
// answered the colour query with the 24-bit colour it was given.
ColourDepth ChooseColourDepth(const char* colorterm, bool terminal_keeps_24_bit);

// The nearest, in RGB distance, of the 240 colours xterm's palette fixes: the 6 x 6 x 6
// cube (16..231) and the grey ramp (232..255). Colours 0..15 are left out: themes change them.
uint8_t NearestXterm256(Rgb c);

}  // namespace host
