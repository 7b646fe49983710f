// Cells of the colour text screen at B800 (80 x 25, character then attribute), as the BIOS
// video service and the text console reach them.
#pragma once

#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/memory.h"

namespace pc {

constexpr uint16_t kTextPageBytes = 0x1000;
constexpr uint16_t kTextMemoryBytes = 0x8000;
constexpr uint8_t kLastCol = 79;
constexpr uint8_t kLastRow = 24;

// The cell at column col, row row (from 0) of a display page.
inline FarPtr TextCell(int col, int row, uint8_t page = 0) {
  return FarPtr{uint16_t((page & 7) * kTextPageBytes + (row * 80 + col) * 2), kTextSeg};
}

// Characters into the cells from at on, which keep their attributes.
inline void PutChars(FarPtr at, std::string_view chars) {
  uint8_t* cells = Ptr(at);
  const size_t n = chars.size();
#if defined(__SSE2__)
  // Eight cells at a time, the last eight overlapping the ones before: the characters go
  // into the low bytes, the attributes stay.
  if (n >= 8) {
    const __m128i zero = _mm_setzero_si128(), attrs = _mm_set1_epi16(int16_t(0xFF00));
    auto put8 = [&](size_t i) {
      __m128i eight = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(chars.data() + i)), zero);
      uint8_t* to = cells + 2 * i;
      __m128i kept = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(to)), attrs);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(kept, eight));
    };
    size_t i = 0;
    for (; i + 8 <= n; i += 8) put8(i);
    if (i < n) put8(n - 8);
    return;
  }
#endif
  for (size_t i = 0; i < n; ++i) cells[2 * i] = uint8_t(chars[i]);
}

// Moves the window's rows up (or down) by lines, blanking the rows that open in attr;
// lines 0, or as many as the window has, blank it all.
void ScrollWindow(bool up, int lines, uint8_t attr, int top, int left, int bottom, int right, uint8_t page = 0);

}  // namespace pc
