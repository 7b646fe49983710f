#include <algorithm>
#include <cmath>

#include "art.h"
#include "canvas.h"
#include "palettes.h"

namespace mkqvl {

int SpriteDiameter(int size) {
  static const int kDiameters[8] = {0, 3, 4, 6, 7, 8, 10, 11};
  return kDiameters[std::clamp(size, 1, 7)];
}

// A ball lit from the upper left: the set's rim colour at its edge, a highlight near white.
Picture SpriteArt(SpriteSet set, int size) {
  int d = SpriteDiameter(size);
  uint8_t base = spectrum::kSetBase[int(set)];
  Canvas c(d, d);
  double radius = d / 2.0;
  const double lx = -0.45, ly = -0.55, lz = 0.70;
  for (int y = 0; y < d; ++y) {
    for (int x = 0; x < d; ++x) {
      double dx = (x + 0.5 - radius) / radius, dy = (y + 0.5 - radius) / radius;
      double r2 = dx * dx + dy * dy;
      if (r2 > 1.0 + 0.5 / d) continue;
      double dz = std::sqrt(std::max(0.0, 1.0 - r2));
      double diffuse = std::max(0.0, dx * lx + dy * ly + dz * lz);
      double shine = std::pow(diffuse, 10.0);
      double light = 0.18 + 0.62 * diffuse + 0.45 * shine;
      int shade = std::clamp(int(std::lround(light * 15)), 1, 15);
      if (r2 > 0.8 && d > 4) shade = std::min(shade, 3);  // a dark rim sets the ball off
      c.Set(x, y, uint8_t(base + shade));
    }
  }
  return c.Pic();
}

}  // namespace mkqvl
