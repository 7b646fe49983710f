// The DAC contents a BIOS mode set loads.
#pragma once

#include <array>

#include "platform/devices/vga.h"

namespace pc {

// The attribute controller's palette registers as the BIOS loads them for colour text:
// text colour i is shown as DAC entry kAttributePalette[i].
inline constexpr uint8_t kAttributePalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// The 64 colours of the EGA (bits: blue, green, red, then their low-intensity halves);
// entries 64-255 black.
std::array<DacEntry, 256> DefaultPaletteEga();
// Mode 13h: 16 EGA colours, 16 greys, 216 colours in hue rings, 8 black.
std::array<DacEntry, 256> DefaultPalette256();

}  // namespace pc
