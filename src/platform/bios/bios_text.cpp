#include "platform/bios/bios_text.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pc {

void PutChars(FarPtr at, std::string_view chars) {
  uint8_t* cells = Ptr(at);
  size_t i = 0;
#if defined(__SSE2__)
  // Eight cells at a time: the characters go into the low bytes, the attributes stay.
  const __m128i zero = _mm_setzero_si128(), attrs = _mm_set1_epi16(int16_t(0xFF00));
  for (; i + 8 <= chars.size(); i += 8) {
    __m128i eight = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(chars.data() + i)), zero);
    uint8_t* to = cells + 2 * i;
    __m128i kept = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(to)), attrs);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(kept, eight));
  }
#endif
  for (; i < chars.size(); ++i) cells[2 * i] = uint8_t(chars[i]);
}

void ScrollWindow(bool up, int lines, uint8_t attr, int top, int left, int bottom, int right, uint8_t page) {
  bottom = std::min(bottom, 24);
  right = std::min(right, 79);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  int width_bytes = (right - left + 1) * 2;
  for (int i = 0; i < height - lines; ++i) {
    int to = up ? top + i : bottom - i;
    int from = up ? to + lines : to - lines;
    std::copy_n(Ptr(TextCell(left, from, page)), width_bytes, Ptr(TextCell(left, to, page)));
  }
  for (int i = 0; i < lines; ++i) {
    int row = up ? bottom - i : top + i;
    for (int col = left; col <= right; ++col) PokeW(TextCell(col, row, page), uint16_t(attr << 8 | 0x20));
  }
}

}  // namespace pc
