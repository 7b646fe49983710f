#include "palettes.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace mkqvl {
namespace {

struct Rgb {
  double r, g, b;
};

// count colours from `first` through the stops, evenly spaced, 6-bit values.
void Ramp(Palette& pal, int first, int count, std::initializer_list<Rgb> stops) {
  std::vector<Rgb> s(stops);
  for (int i = 0; i < count; ++i) {
    double t = count > 1 ? double(i) / (count - 1) * double(s.size() - 1) : 0;
    size_t k = std::min(size_t(t), s.size() - 2);
    double f = t - double(k);
    Rgb c{s[k].r + (s[k + 1].r - s[k].r) * f, s[k].g + (s[k + 1].g - s[k].g) * f,
          s[k].b + (s[k + 1].b - s[k].b) * f};
    pal[size_t((first + i) & 0xFF)] = {uint8_t(std::lround(c.r)), uint8_t(std::lround(c.g)),
                                       uint8_t(std::lround(c.b))};
  }
}

}  // namespace

Palette ScopesPalette() {
  using namespace scopes;
  Palette p{};
  p[kText] = {60, 61, 63};
  p[kShadow] = {2, 3, 6};
  p[kTraceFrame] = {12, 34, 26};
  p[kGlow] = {6, 18, 12};
  p[kTrace] = {24, 63, 36};
  Ramp(p, kBackground, 32, {{4, 5, 14}, {10, 6, 20}, {3, 4, 10}});
  Ramp(p, kPanel, 32, {{16, 20, 30}, {9, 12, 20}});
  Ramp(p, kBevelLight, 8, {{26, 30, 40}, {36, 40, 50}});
  Ramp(p, kBevelDark, 8, {{2, 3, 8}, {6, 7, 14}});
  Ramp(p, kTitle, 32, {{63, 60, 30}, {63, 44, 8}, {56, 20, 4}});
  return p;
}

Palette SpectrumPalette() {
  using namespace spectrum;
  Palette p{};
  // Sprite sets: a dark rim, the body, and a highlight close to white.
  const Rgb sets[4][3] = {{{2, 4, 16}, {10, 26, 63}, {52, 58, 63}},
                          {{2, 12, 4}, {12, 52, 16}, {50, 63, 50}},
                          {{16, 2, 2}, {60, 14, 10}, {63, 52, 48}},
                          {{18, 12, 0}, {62, 50, 6}, {63, 63, 46}}};
  for (int s = 0; s < 4; ++s) Ramp(p, kSetBase[s], kShades, {sets[s][0], sets[s][1], sets[s][2]});
  // Bar gradients per octave, bright at the top of the bar and deep at its foot; the
  // third one (notes 24 to 35) is brass, whose step 22 also frames the bars.
  const Rgb bars[6][3] = {
      {{63, 40, 52}, {58, 8, 28}, {22, 0, 10}}, {{63, 50, 36}, {60, 26, 4}, {24, 8, 0}},
      {{63, 60, 40}, {52, 40, 8}, {22, 14, 0}}, {{46, 63, 40}, {12, 48, 10}, {2, 16, 4}},
      {{40, 60, 63}, {6, 40, 56}, {0, 12, 24}}, {{54, 44, 63}, {34, 14, 58}, {12, 2, 24}}};
  for (int octave = 0; octave < 6; ++octave) {
    Ramp(p, BarBase(octave * 12), 32, {bars[octave][0], bars[octave][1], bars[octave][2]});
  }
  p[0] = {0, 0, 0};  // note 60's bar wraps onto colour 0, which is the view's black
  return p;
}

}  // namespace mkqvl
