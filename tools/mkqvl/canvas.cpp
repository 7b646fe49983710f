/*
 * Builds pictures of colour indexes from rectangles, rounded shapes and masks. Masks can be
 * doubled or grown into new ones, then stamped onto a canvas. Painting after the initial fill ends
 * in Set, which drops pixels outside the picture, so shapes may overhang its edges.
 */
#include "canvas.h"

#include <algorithm>

namespace mkqvl {

Mask Scale2x(const Mask& m) {
  Mask out{m.width * 2, m.height * 2, std::vector<uint8_t>(size_t(m.width * m.height * 4))};
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      bool p = m.At(x, y), a = m.At(x, y - 1), b = m.At(x + 1, y), c = m.At(x - 1, y),
           d = m.At(x, y + 1);
      bool e[4] = {p, p, p, p};
      // Each quarter takes the value of its two touching neighbours when they agree and the others
      // differ: an empty pixel covered only above and to the left gets just its top-left quarter
      // filled.
      if (c == a && c != d && a != b) e[0] = a;
      if (a == b && a != c && b != d) e[1] = b;
      if (d == c && d != b && c != a) e[2] = c;
      if (b == d && b != a && d != c) e[3] = d;
      for (int i = 0; i < 4; ++i) {
        out.on[size_t((2 * y + i / 2) * out.width + 2 * x + i % 2)] = e[i];
      }
    }
  }
  return out;
}

Mask Grow(const Mask& m) {
  Mask out{m.width + 2, m.height + 2, std::vector<uint8_t>(size_t((m.width + 2) * (m.height + 2)))};
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      bool any = false;
      for (int dy = -1; dy <= 1; ++dy) {
        // The result starts one pixel up and left of the source, so an outline must be stamped at
        // (x - 1, y - 1) to fit its letters.
        for (int dx = -1; dx <= 1; ++dx) any = any || m.At(x - 1 + dx, y - 1 + dy);
      }
      out.on[size_t(y * out.width + x)] = any;
    }
  }
  return out;
}

Canvas::Canvas(int width, int height, uint8_t fill) {
  pic_.width = width;
  pic_.height = height;
  pic_.pixels.assign(size_t(width * height), fill);
}

void Canvas::Set(int x, int y, uint8_t c) {
  if (x >= 0 && y >= 0 && x < pic_.width && y < pic_.height) {
    pic_.pixels[size_t(y * pic_.width + x)] = c;
  }
}

// Unlike Set, this needs (x, y) inside the picture.
uint8_t Canvas::Get(int x, int y) const { return pic_.pixels[size_t(y * pic_.width + x)]; }

void Canvas::FillRect(int x1, int y1, int x2, int y2, uint8_t c) {
  Paint(x1, y1, x2, y2, [c](int, int) { return c; });
}

void Canvas::Paint(int x1, int y1, int x2, int y2, const std::function<uint8_t(int, int)>& colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) Set(x, y, colour(x, y));
  }
}

bool InRoundRect(int x, int y, int x1, int y1, int x2, int y2, int r) {
  if (x < x1 || x > x2 || y < y1 || y > y2) return false;
  // Sides must be at least 2r + 1 pixels, or clamp gets its limits reversed.
  int cx = std::clamp(x, x1 + r, x2 - r), cy = std::clamp(y, y1 + r, y2 - r);
  int dx = x - cx, dy = y - cy;
  // The extra r / 2 fills out the arc: for r = 6 the limit is 39, so offset (6, 1), at 37, stays
  // in.
  return dx * dx + dy * dy <= r * r + r / 2;
}

void Canvas::RoundRect(int x1, int y1, int x2, int y2, int r,
                       const std::function<uint8_t(int, int)>& colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (InRoundRect(x, y, x1, y1, x2, y2, r)) Set(x, y, colour(x, y));
    }
  }
}

void Canvas::Stamp(const Mask& m, int x, int y, const std::function<uint8_t(int, int)>& colour) {
  for (int j = 0; j < m.height; ++j) {
    for (int i = 0; i < m.width; ++i) {
      if (m.At(i, j)) Set(x + i, y + j, colour(i, j));
    }
  }
}

}  // namespace mkqvl
