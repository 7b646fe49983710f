#include <algorithm>

#include "art.h"
#include "canvas.h"
#include "font.h"
#include "palettes.h"

namespace mkqvl {
namespace {

using spectrum::kSetBase;
constexpr int kBlue = 0, kRed = 2, kYellow = 3;

uint8_t Shade(int set, int shade) { return uint8_t(kSetBase[set] + std::clamp(shade, 0, 15)); }

}  // namespace

// The name in large smoothed letters of gold, outlined in deep red over a blue shadow,
// with a small line of text under it.
Picture LogoArt() {
  Mask letters = Scale2x(Scale2x(TextMask("QUORVELANT")));
  Mask outline = Grow(letters);
  Mask sub = TextMask("MOD PLAYER  SPECTRUM");
  int width = outline.width + 4;
  Canvas c(width, 44);
  c.Stamp(outline, 4, 4, [](int, int) { return Shade(kBlue, 3); });
  c.Stamp(outline, 1, 1, [](int, int) { return Shade(kRed, 1); });
  c.Stamp(letters, 2, 2, [&](int, int j) {
    // Bright at the top, a band of highlight above the middle, deeper gold at the foot.
    double t = double(j) / (letters.height - 1);
    int shade = t < 0.35 ? 15 - int(t * 10) : 11 - int((t - 0.35) * 9);
    return Shade(kYellow, shade);
  });
  int sx = (width - sub.width) / 2, sy = 36;
  c.Stamp(sub, sx, sy, [](int, int j) { return Shade(kBlue, 14 - j); });
  for (int x = 2; x < sx - 4; ++x) c.Set(x, sy + 3, Shade(kBlue, 4 + 8 * x / (sx - 4)));
  for (int x = sx + sub.width + 4; x < width - 2; ++x) {
    c.Set(x, sy + 3,
          Shade(kBlue, 12 - 8 * (x - sx - sub.width - 4) / (width - sx - sub.width - 6)));
  }
  return c.Pic();
}

}  // namespace mkqvl
