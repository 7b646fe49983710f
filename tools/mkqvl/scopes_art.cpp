#include <algorithm>
#include <cmath>
#include <string>

#include "art.h"
#include "canvas.h"
#include "font.h"
#include "palettes.h"

namespace mkqvl {
namespace {

using namespace scopes;

// Trace origins of channels 1 to 4; each trace area is 80 × 65 from (x0, y0 - 32).
constexpr int kOrigins[4][2] = {{220, 50}, {20, 50}, {20, 150}, {220, 150}};

// A 4 × 4 ordered dither, so 32-step gradients show no bands.
int Dither(int x, int y) {
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return kBayer[y & 3][x & 3];
}

uint8_t Gradient(uint8_t first, int steps, double t, int x, int y) {
  double v = std::clamp(t, 0.0, 1.0) * (steps - 1);
  int base = int(v);
  if ((v - base) * 16 > Dither(x, y) && base < steps - 1) ++base;
  return uint8_t(first + base);
}

// A raised rounded panel: a light upper-left edge, a dark lower-right one.
void Panel(Canvas& c, int x1, int y1, int x2, int y2, int r) {
  c.RoundRect(x1, y1, x2, y2, r, [&](int x, int y) {
    bool outer_tl = !InRoundRect(x - 1, y - 1, x1, y1, x2, y2, r) ||
                    !InRoundRect(x - 2, y - 2, x1, y1, x2, y2, r);
    bool outer_br = !InRoundRect(x + 1, y + 1, x1, y1, x2, y2, r) ||
                    !InRoundRect(x + 2, y + 2, x1, y1, x2, y2, r);
    if (outer_br) return uint8_t(kBevelDark + (x + y) % 2);
    if (outer_tl) return uint8_t(kBevelLight + 3 + (x + y) % 2);
    return Gradient(kPanel, 32, double(y - y1) / (y2 - y1), x, y);
  });
}

void ShadowText(Canvas& c, const Mask& m, int x, int y, uint8_t colour) {
  c.Stamp(m, x + 1, y + 1, [](int, int) { return kShadow; });
  c.Stamp(m, x, y, [colour](int, int) { return colour; });
}

// Large letters: smoothed, filled with the title gradient and outlined.
void TitleText(Canvas& c, const std::string& text, int centre_x, int y) {
  Mask m = Scale2x(TextMask(text));
  Mask outline = Grow(m);
  int x = centre_x - m.width / 2;
  c.Stamp(outline, x, y + 1, [](int, int) { return kShadow; });
  c.Stamp(outline, x - 1, y - 1, [](int, int) { return kShadow; });
  c.Stamp(m, x, y, [&](int i, int j) {
    return Gradient(kTitle, 32, double(j) / (m.height - 1), x + i, y + j);
  });
}

void TraceArea(Canvas& c, int x0, int y0, int channel) {
  int x1 = x0, y1 = y0 - 32, x2 = x0 + 79, y2 = y0 + 32;
  c.FillRect(x1 - 2, y1 - 2, x2 + 2, y2 + 2, kBevelDark);
  c.FillRect(x1 - 1, y1 - 1, x2 + 1, y2 + 1, kTraceFrame);
  c.FillRect(x1, y1, x2, y2, kBlack);
  // Ticks at the zero line and a quarter up and down, outside the area.
  for (int dy : {-16, 0, 16}) {
    int len = dy == 0 ? 4 : 2;
    c.FillRect(x1 - 3 - len, y0 + dy, x1 - 4, y0 + dy, kTraceFrame);
    c.FillRect(x2 + 4, y0 + dy, x2 + 3 + len, y0 + dy, kTraceFrame);
  }
  Mask label = TextMask("CHANNEL " + std::to_string(channel));
  int lx = x0 + 40 - label.width / 2 + 4, ly = y0 + 38;
  ShadowText(c, label, lx, ly, kText);
  // A small lamp before the label, in the trace's colour.
  c.RoundRect(lx - 9, ly + 1, lx - 5, ly + 5, 2, [](int, int) { return kTrace; });
  c.Set(lx - 8, ly + 2, kText);
}

// The channels as the screen places them, a small map in the title panel.
void ChannelMap(Canvas& c, int x, int y) {
  const char* digits[4] = {"2", "1", "3", "4"};
  for (int i = 0; i < 4; ++i) {
    int bx = x + (i % 2) * 22, by = y + (i / 2) * 16;
    c.FillRect(bx, by, bx + 17, by + 11, kTraceFrame);
    c.FillRect(bx + 1, by + 1, bx + 16, by + 10, kBlack);
    c.Stamp(TextMask(digits[i]), bx + 7, by + 3, [](int, int) { return kTrace; });
  }
}

}  // namespace

Picture ScopesArt() {
  Canvas c(320, 200);
  c.Paint(0, 0, 319, 199, [](int x, int y) {
    return Gradient(kBackground, 32, y / 199.0 + 0.04 * std::sin(x / 40.0), x, y);
  });
  for (int ch = 0; ch < 4; ++ch) {
    int x0 = kOrigins[ch][0], y0 = kOrigins[ch][1];
    Panel(c, x0 - 10, y0 - 40, x0 + 89, y0 + 47, 6);
    TraceArea(c, x0, y0, ch + 1);
  }
  Panel(c, 118, 10, 201, 197, 8);
  TitleText(c, "QVMOD", 160, 20);
  Mask sub = TextMask("SCOPES");
  ShadowText(c, sub, 160 - sub.width / 2, 42, kText);
  // A glowing wave, the view's subject, in the frames' dimmer green: in the traces' own
  // colour it would read as a fifth scope.
  for (int x = 128; x <= 191; ++x) {
    double t = (x - 128) / 63.0;
    int y =
        100 + int(std::lround(22 * std::sin(t * 2 * 3.14159265 * 1.5) * std::sin(t * 3.14159265)));
    for (int dy = -2; dy <= 2; ++dy) {
      if (c.Get(x, y + dy) != kTraceFrame) c.Set(x, y + dy, kGlow);
    }
    c.Set(x, y, kTraceFrame);
    int next = 100 + int(std::lround(22 * std::sin((t + 1 / 63.0) * 2 * 3.14159265 * 1.5) *
                                     std::sin((t + 1 / 63.0) * 3.14159265)));
    for (int yy = std::min(y, next); yy <= std::max(y, next) && x < 191; ++yy)
      c.Set(x, yy, kTraceFrame);
  }
  ChannelMap(c, 140, 146);
  return c.Pic();
}

}  // namespace mkqvl
