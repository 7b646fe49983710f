#include "platform/devices/vga_palettes.h"

namespace pc {

namespace {

constexpr uint8_t kGreys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};

// The nine rings: three intensities, each at three saturations; the five levels a ring
// steps through, from its weakest to its strongest component.
constexpr uint8_t kRingLevels[9][5] = {
    {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
};

uint8_t EgaComponent(int index, int bit) {
  return uint8_t(((index >> bit) & 1) * 0x2A + ((index >> (bit + 3)) & 1) * 0x15);
}

}  // namespace

std::array<DacEntry, 256> DefaultPaletteEga() {
  std::array<DacEntry, 256> dac{};
  for (int i = 0; i < 64; ++i)
    dac[i] = DacEntry{EgaComponent(i, 2), EgaComponent(i, 1), EgaComponent(i, 0)};
  return dac;
}

std::array<DacEntry, 256> DefaultPalette256() {
  std::array<DacEntry, 256> dac{};
  for (int i = 0; i < 16; ++i) {
    int e = kAttributePalette[i];
    dac[i] = DacEntry{EgaComponent(e, 2), EgaComponent(e, 1), EgaComponent(e, 0)};
    dac[16 + i] = DacEntry{kGreys[i], kGreys[i], kGreys[i]};
  }
  int n = 32;
  for (const auto& v : kRingLevels) {
    // From blue round through magenta, red, yellow, green and cyan back towards blue.
    dac[n++] = DacEntry{v[0], v[0], v[4]};
    for (int s = 1; s <= 4; ++s) dac[n++] = DacEntry{v[s], v[0], v[4]};
    for (int s = 3; s >= 0; --s) dac[n++] = DacEntry{v[4], v[0], v[s]};
    for (int s = 1; s <= 4; ++s) dac[n++] = DacEntry{v[4], v[s], v[0]};
    for (int s = 3; s >= 0; --s) dac[n++] = DacEntry{v[s], v[4], v[0]};
    for (int s = 1; s <= 4; ++s) dac[n++] = DacEntry{v[0], v[4], v[s]};
    for (int s = 3; s >= 1; --s) dac[n++] = DacEntry{v[0], v[s], v[4]};
  }
  return dac;
}

}  // namespace pc
