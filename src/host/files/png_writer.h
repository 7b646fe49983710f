// PNG files of 256-colour pictures.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/devices/vga.h"

namespace host {

// Writes width x height palette indexes with the DAC as the palette, its 6-bit values
// scaled to 8 bits. Returns false with a reason in error.
bool WritePng(const std::string& path, int width, int height, const uint8_t* pixels,
              const std::array<pc::DacEntry, 256>& dac, std::string& error);

}  // namespace host
