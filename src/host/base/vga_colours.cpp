/*
 * Scales 6-bit levels to 8 bits, rounding to nearest: 32 becomes 130.
 */
#include "host/base/vga_colours.h"

namespace host {

Rgb ToRgb(pc::DacEntry e) {
  auto eight = [](uint8_t v) { return Rgb((v & 63) * 255 + 31) / 63; };
  return eight(e.r) << 16 | eight(e.g) << 8 | eight(e.b);
}

}  // namespace host
