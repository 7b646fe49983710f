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

// Each row of text memory (of any page) counts the stores made into it, so that a writer
// that finds a row's count as its own store left it knows the cells still hold what it
// stored. Whatever stores into text memory counts: through these, or NoteTextStored.
namespace detail {
extern uint32_t g_row_stores[kLastRow + 1];
}
inline uint32_t RowStores(int row) { return detail::g_row_stores[row]; }
inline void NoteRowStored(int row) { ++detail::g_row_stores[row]; }
// Stores anywhere in text memory.
void NoteTextStored();
// The row a text memory offset lies in; the bytes past a page's last row count as its last.
inline int RowOf(uint16_t off) {
  const int row = (off & (kTextPageBytes - 1)) / 160;
  return row < kLastRow ? row : kLastRow;
}
// One cell, character and attribute.
inline void PutCell(FarPtr at, uint16_t cell) {
  PokeW(at, cell);
  NoteRowStored(RowOf(at.off));
}

// Characters into the cells from at on (within a row), which keep their attributes.
// Characters already there are not stored again.
inline void PutChars(FarPtr at, std::string_view chars) {
  uint8_t* cells = Ptr(at);
  const size_t n = chars.size();
  bool stored = false;
#if defined(__SSE2__)
  // Eight cells at a time, the last eight overlapping the ones before: the characters go
  // into the low bytes, the attributes stay.
  if (n >= 8) {
    const __m128i zero = _mm_setzero_si128(), attrs = _mm_set1_epi16(int16_t(0xFF00));
    auto put8 = [&](size_t i) {
      __m128i eight = _mm_unpacklo_epi8(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chars.data() + i)), zero);
      uint8_t* to = cells + 2 * i;
      const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
      const __m128i now = _mm_or_si128(_mm_and_si128(old, attrs), eight);
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(old, now)) == 0xFFFF) return;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), now);
      stored = true;
    };
    size_t i = 0;
    for (; i + 8 <= n; i += 8) put8(i);
    if (i < n) put8(n - 8);
    if (stored) NoteRowStored(RowOf(at.off));
    return;
  }
#endif
  for (size_t i = 0; i < n; ++i) {
    if (cells[2 * i] == uint8_t(chars[i])) continue;
    cells[2 * i] = uint8_t(chars[i]);
    stored = true;
  }
  if (stored) NoteRowStored(RowOf(at.off));
}

// Moves the window's rows up (or down) by lines, blanking the rows that open in attr;
// lines 0, or as many as the window has, blank it all.
void ScrollWindow(bool up, int lines, uint8_t attr, int top, int left, int bottom, int right,
                  uint8_t page = 0);

}  // namespace pc
