/*
 * Converts a picture two rows at a time, trying the cheapest way first: leave rows that match the
 * last frame, copy the planes' rows from an equal pair just above, or else work through 2 x 2
 * blocks. Blocks get their colours from Near, which falls back on the table in Of. The saved
 * pixels and the caller's planes must stay in step from call to call, since skipped rows are not
 * written.
 */
#include "host/video/yuv_frame.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace host {

const YuvFrame::Colour& YuvFrame::Of(uint32_t argb) {
  const uint32_t rgb = argb & 0xFFFFFF;
  // The top 10 bits of the product pick one of 1024 slots; a different colour found there is
  // overwritten.
  Colour& c = table_[(rgb * 0x9E3779B1u) >> (32 - kTableBits)];
  if (c.rgb == rgb) return c;
  const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  c.rgb = rgb;
  c.y = uint8_t(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255));
  // Chroma keeps 8 fraction bits so that a block's mean is rounded once. Red 0xFF0000 gives y 81
  // and u 23092, which is 90.2 times 256.
  c.u = int32_t(std::lround(256 * (128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255)));
  c.v = int32_t(std::lround(256 * (128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255)));
  return c;
}

const YuvFrame::Colour& YuvFrame::Near(uint32_t argb) {
  // Of may refill the slot last_ points at, but last_ then moves to that same slot, so its rgb and
  // values still agree.
  if ((argb & 0xFFFFFF) != last_->rgb) last_ = &Of(argb);
  return *last_;
}

void YuvFrame::Convert(const uint32_t* argb, int width, int height, uint8_t* const planes[3],
                       const int strides[3]) {
  const size_t row_bytes = size_t(width) * sizeof(uint32_t);
  const int chroma_width = (width + 1) / 2;
  // True on the first call with pixels, when there are no earlier rows to compare with.
  const bool whole = last_frame_.size() != size_t(width) * size_t(height);
  if (whole) last_frame_.assign(argb, argb + size_t(width) * size_t(height));
  for (int y = 0; y < height; y += 2) {
    const uint32_t* top = argb + std::ptrdiff_t(y) * width;
    const bool pair = y + 1 < height;
    const uint32_t* bottom = pair ? top + width : top;
    uint8_t* luma_top = planes[0] + std::ptrdiff_t(y) * strides[0];
    uint8_t* luma_bottom = pair ? luma_top + strides[0] : luma_top;
    uint8_t* u_row = planes[1] + std::ptrdiff_t(y / 2) * strides[1];
    uint8_t* v_row = planes[2] + std::ptrdiff_t(y / 2) * strides[2];
    // Most of a frame is as it was in the last one, whose planes these still are.
    uint32_t* was = whole ? nullptr : last_frame_.data() + std::ptrdiff_t(y) * width;
    if (was && std::memcmp(was, top, (pair ? 2 : 1) * row_bytes) == 0) continue;
    if (!whole) std::memcpy(was, top, (pair ? 2 : 1) * row_bytes);
    // The screen is scaled by whole pixels: a pair of rows is often the pair above again.
    if (y >= 2 && pair && std::memcmp(top - 2 * width, top, 2 * row_bytes) == 0) {
      // Works because pairs are done from top to bottom: the rows above are already right, whether
      // made, copied or left.
      std::memcpy(luma_top, luma_top - 2 * strides[0], size_t(width));
      std::memcpy(luma_bottom, luma_bottom - 2 * strides[0], size_t(width));
      std::memcpy(u_row, u_row - strides[1], size_t(chroma_width));
      std::memcpy(v_row, v_row - strides[2], size_t(chroma_width));
      continue;
    }
    for (int x = 0; x < width; x += 2) {
      const int right = x + 1 < width ? x + 1 : x;
      const uint32_t p0 = top[x], p1 = top[right], p2 = bottom[x], p3 = bottom[right];
      const Colour& a = Near(p0);
      if (p1 == p0 && p2 == p0 && p3 == p0) {
        // A block of one colour, as most of a screen is.
        luma_top[x] = luma_top[right] = luma_bottom[x] = luma_bottom[right] = a.y;
        u_row[x / 2] = uint8_t((a.u + 128) >> 8);
        v_row[x / 2] = uint8_t((a.v + 128) >> 8);
        continue;
      }
      // Copied out, as the next Near may put another colour in the slot that a refers to.
      const uint8_t ya = a.y;
      const int32_t ua = a.u, va = a.v;
      const Colour& b = Near(p1);
      const uint8_t yb = b.y;
      const int32_t ub = b.u, vb = b.v;
      const Colour& c = Near(p2);
      const uint8_t yc = c.y;
      const int32_t uc = c.u, vc = c.v;
      const Colour& d = Near(p3);
      luma_top[x] = ya;
      luma_top[right] = yb;
      luma_bottom[x] = yc;
      luma_bottom[right] = d.y;
      // Four values times 256 are divided by 1024, with 512 for rounding: two red and two white
      // pixels give (2 * 23092 + 2 * 32768 + 512) >> 10 = 109.
      u_row[x / 2] = uint8_t((ua + ub + uc + d.u + 512) >> 10);
      v_row[x / 2] = uint8_t((va + vb + vc + d.v + 512) >> 10);
    }
  }
}

}  // namespace host
