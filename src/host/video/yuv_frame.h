// A frame's pixels in the encoders' YUV 4:2:0 (BT.601, studio range), made through a table
// of the colours met: the PC's screen shows at most 256 at a time (the DAC's), so each is
// worked out once, and each pixel is looked up. The chroma of each 2 x 2 block is the
// rounded mean of its four pixels' chroma.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

class YuvFrame {
 public:
  // width x height pixels 0xAARRGGBB (alpha ignored), a row after another, into the three
  // planes with their strides; an odd last column or row counts as its own neighbour. The
  // planes are those of the last call, still holding what it made: only the rows that
  // differ from its pixels are made again.
  void Convert(const uint32_t* argb, int width, int height, uint8_t* const planes[3],
               const int strides[3]);

 private:
  struct Colour {
    uint32_t rgb = 0xFFFFFFFFu;  // none: no pixel has bits above its 24
    uint8_t y = 0;
    int32_t u = 0, v = 0;  // times 256
  };
  const Colour& Of(uint32_t argb);
  // The colour of the pixel looked up last, or else the table's.
  const Colour& Near(uint32_t argb);

  static constexpr int kTableBits = 10;
  Colour table_[1 << kTableBits];
  const Colour* last_ = &table_[0];
  std::vector<uint32_t> last_frame_;
};

}  // namespace host
