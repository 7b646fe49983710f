#include "host/screen/terminal_colours.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {

namespace {

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
constexpr int kFirstCube = 16, kFirstGrey = 232, kGreys = 24;

int GreyLevel(int k) { return 8 + 10 * k; }

int Square(int v) { return v * v; }

// The cube's levels are a grid, so the nearest corner is the nearest level per channel.
int NearestCubeLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(v - kCubeLevels[i]) < std::abs(v - kCubeLevels[best])) best = i;
  }
  return best;
}

}  // namespace

ColourDepth ChooseColourDepth(const char* colorterm, bool terminal_keeps_24_bit) {
  bool says = colorterm &&
              (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
  return says || terminal_keeps_24_bit ? ColourDepth::kDirect : ColourDepth::kXterm256;
}

uint8_t NearestXterm256(Rgb c) {
  int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
  int ri = NearestCubeLevel(r), gi = NearestCubeLevel(g), bi = NearestCubeLevel(b);
  int cube_distance =
      Square(r - kCubeLevels[ri]) + Square(g - kCubeLevels[gi]) + Square(b - kCubeLevels[bi]);
  // The nearest grey is the one nearest the mean of the three.
  int k = std::clamp(int(std::lround(((r + g + b) / 3.0 - 8) / 10)), 0, kGreys - 1);
  int grey = GreyLevel(k);
  int grey_distance = Square(r - grey) + Square(g - grey) + Square(b - grey);
  if (grey_distance < cube_distance) return uint8_t(kFirstGrey + k);
  return uint8_t(kFirstCube + 36 * ri + 6 * gi + bi);
}

}  // namespace host
