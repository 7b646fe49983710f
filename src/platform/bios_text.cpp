/*
 * Writes straight into text screen memory: PutChars16 replaces sixteen characters and leaves their
 * attributes, while ScrollWindow moves or blanks whole cells, attributes included.
 */
#include "platform/bios_text.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pc {

// chars must have 16 readable bytes; no terminator is looked for.
void PutChars16(FarPtr at, const char* chars) {
  uint8_t* cells = Ptr(at);
#if defined(__SSE2__)
  // The meters write these on every pass: the attribute bytes are read and written back.
  const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
  const __m128i zero = _mm_setzero_si128(), attrs = _mm_set1_epi16(int16_t(0xFF00));
  auto put8 = [&](uint8_t* to, __m128i eight) {
    __m128i kept = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(to)), attrs);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(kept, eight));
  };
  // Interleaving with zero widens each character to a word with a clear high byte, so the OR
  // leaves the kept attribute alone: 41h over 0720h gives 0741h.
  put8(cells, _mm_unpacklo_epi8(text, zero));
  put8(cells + 16, _mm_unpackhi_epi8(text, zero));
#else
  for (int i = 0; i < 16; ++i) cells[2 * i] = uint8_t(chars[i]);
#endif
}

void ScrollWindow(bool up, int lines, uint8_t attr, int top, int left, int bottom, int right, uint8_t page) {
  bottom = std::min(bottom, 24);
  right = std::min(right, 79);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  // With lines equal to height the copy loop does nothing and the whole window is blanked.
  if (lines <= 0 || lines > height) lines = height;
  int width_bytes = (right - left + 1) * 2;
  // Scrolling rows 5 to 9 down by 1 copies 8 to 9 first, then 7 to 8, so each row is read before
  // it is overwritten.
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
