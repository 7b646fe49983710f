#include "run_length.h"

namespace mkqvl {

Bytes EncodePixels(const Bytes& pixels) {
  Bytes codes;
  for (size_t i = 0; i < pixels.size();) {
    uint8_t colour = pixels[i];
    size_t n = 1;
    while (i + n < pixels.size() && pixels[i + n] == colour && n < 255) ++n;
    // A run costs three bytes, so shorter repeats stay single pixels; FFh has no other form.
    if (n > 3 || colour == 0xFF) {
      codes.insert(codes.end(), {0xFF, colour, uint8_t(n)});
    } else {
      codes.insert(codes.end(), n, colour);
    }
    i += n;
  }
  return codes;
}

}  // namespace mkqvl
