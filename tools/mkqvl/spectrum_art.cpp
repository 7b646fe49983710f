#include <cmath>

#include "art.h"
#include "canvas.h"
#include "palettes.h"

namespace mkqvl {

// The spectrum view as it looks while it plays: the frame and every note's bar at a
// height along a curve, which shows the gradients of its palette.
Picture SpectrumArt() {
  using namespace spectrum;
  Canvas c(320, 200);
  for (int x = 0; x < 320; ++x) {
    c.Set(x, 163, kFrame);
    c.Set(x, 197, kFrame);
  }
  for (int y = 163; y <= 197; ++y) {
    c.Set(0, y, kFrame);
    c.Set(319, y, kFrame);
  }
  for (int n = 1; n <= 60; ++n) {
    int h = int(std::lround(16 + 15 * std::sin(n / 5.0)));
    for (int i = 32 - h; i < 32; ++i) {
      for (int k = 0; k < 4; ++k) c.Set(n * 5 + 10 + k, 164 + i, uint8_t(BarBase(n) + i));
    }
  }
  for (int set = 0; set < 4; ++set) {
    Picture s = SpriteArt(SpriteSet(set), 7 - set);
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        uint8_t v = s.pixels[size_t(y * s.width + x)];
        if (v) c.Set(40 + set * 70 + x, 55 + set * 24 + y, v);
      }
    }
  }
  return c.Pic();
}

}  // namespace mkqvl
