// A picture being drawn: pixels by colour index, and masks for shapes and text.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "qvl_file.h"

namespace mkqvl {

// A shape to paint: true where it covers.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> on;
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && on[size_t(y * width + x)];
  }
};

// Doubles a mask with the Scale2x rule, which rounds the steps of diagonal edges.
Mask Scale2x(const Mask& m);
// The mask grown by one pixel in the four directions and the diagonals.
Mask Grow(const Mask& m);

class Canvas {
 public:
  Canvas(int width, int height, uint8_t fill = 0);
  int Width() const { return pic_.width; }
  int Height() const { return pic_.height; }
  void Set(int x, int y, uint8_t c);
  uint8_t Get(int x, int y) const;
  void FillRect(int x1, int y1, int x2, int y2, uint8_t c);
  // Colours every pixel of the rectangle by its position.
  void Paint(int x1, int y1, int x2, int y2, const std::function<uint8_t(int, int)>& colour);
  // A rectangle with corners of radius r, coloured by position.
  void RoundRect(int x1, int y1, int x2, int y2, int r,
                 const std::function<uint8_t(int, int)>& colour);
  // The mask placed with its top-left at (x, y), coloured by position inside the mask.
  void Stamp(const Mask& m, int x, int y, const std::function<uint8_t(int, int)>& colour);
  const Picture& Pic() const { return pic_; }

 private:
  Picture pic_;
};

// Whether (x, y) lies in the rounded rectangle.
bool InRoundRect(int x, int y, int x1, int y1, int x2, int y2, int r);

}  // namespace mkqvl
