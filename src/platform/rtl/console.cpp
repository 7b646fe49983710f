#include "platform/rtl/console.h"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/bios/bios_data.h"
#include "platform/bios/bios_text.h"
#include "platform/core/clock.h"
#include "platform/core/cost_table.h"

namespace pc::con {

uint8_t TextAttr = 0x07;

namespace {

// The cursor moves to the next row's start; past the last row the screen scrolls up.
void NewLine(uint8_t& col, uint8_t& row) {
  col = 0;
  if (row < kLastRow) {
    ++row;
  } else {
    ScrollWindow(true, 1, 0x07, 0, 0, kLastRow, kLastCol);
  }
}

}  // namespace

int WhereX() { return bda::CursorCol() + 1; }

int WhereY() { return bda::CursorRow() + 1; }

namespace {

// n characters into the cells from cell on, all in attr.
[[gnu::always_inline]] inline void PutCells(uint8_t* cell, const char* text, size_t n,
                                            uint8_t attr) {
  size_t k = 0;
#if defined(__SSE2__)
  // The play loop rewrites most of the screen on every pass: 16 cells at a time, the
  // last 16 overlapping the ones before.
  const __m128i attrs = _mm_set1_epi8(char(attr));
  auto put16 = [&](size_t at) {
    __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 2 * at), _mm_unpacklo_epi8(chars, attrs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 2 * at + 16),
                     _mm_unpackhi_epi8(chars, attrs));
  };
  if (n >= 16) {
    for (; k + 16 <= n; k += 16) put16(k);
    if (k < n) put16(n - 16);
    return;
  }
#endif
  for (; k < n; ++k) {
    cell[2 * k] = uint8_t(text[k]);
    cell[2 * k + 1] = attr;
  }
}

// Text that reaches the end of a row goes on at the next one, scrolling at the bottom.
[[gnu::noinline]] void WriteWrapping(std::string_view s, uint8_t col, uint8_t row) {
  for (size_t i = 0; i < s.size();) {
    size_t run = std::min<size_t>(s.size() - i, size_t(kLastCol + 1 - col));
    PutCells(Ptr(TextCell(col, row)), s.data() + i, run, TextAttr);
    NoteRowStored(row);
    i += run;
    col = uint8_t(col + run);
    if (col > kLastCol) NewLine(col, row);
  }
  bda::SetCursor(col, row);
}

// What a line written within a row left there, by row: the line's version (which tells
// its text, whichever line holds it) and the row's count just after the store, with the
// column and attribute.
struct WrittenLine {
  uint64_t version = 0;
  uint64_t place = 0;
};
WrittenLine g_written[kLastRow + 1];

uint64_t Place(uint32_t row_stores, uint8_t col, uint8_t attr) {
  return uint64_t(row_stores) << 16 | uint64_t(col) << 8 | attr;
}

}  // namespace

void Write(std::string_view s) {
  // The call costs its characters' time up front, so an interrupt comes between calls.
  Spend(cost::kConsoleChar * s.size());
  uint8_t col = bda::CursorCol(), row = bda::CursorRow();
  if (s.size() > size_t(kLastCol - col)) return WriteWrapping(s, col, row);
  // Within the row, as nearly every write is.
  PutCells(Ptr(TextCell(col, row)), s.data(), s.size(), TextAttr);
  NoteRowStored(row);
  bda::SetCursor(uint8_t(col + s.size()), row);
}

// The play loop writes a dozen lines a pass, which seldom change.
void Write(const TextLine& line) {
  const std::string_view s = line.View();
  Spend(cost::kConsoleChar * s.size());
  uint8_t col = bda::CursorCol(), row = bda::CursorRow();
  if (s.size() > size_t(kLastCol - col)) return WriteWrapping(s, col, row);
  WrittenLine& w = g_written[row];
  if (w.version != line.Version() || w.place != Place(RowStores(row), col, TextAttr)) {
    PutCells(Ptr(TextCell(col, row)), s.data(), s.size(), TextAttr);
    NoteRowStored(row);
    w = WrittenLine{line.Version(), Place(RowStores(row), col, TextAttr)};
  }
  bda::SetCursor(uint8_t(col + s.size()), row);
}

void Write(int32_t value, int width) {
  char text[12 + 255];  // the digits and sign, and blanks to a width of up to 255
  char* end = text + sizeof(text);
  char* p = end;
  uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  do {
    *--p = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  int blanks = std::min(width - int(end - p), int(p - text));
  if (blanks > 0 && blanks <= 8) {
    // The views' fields take a blank or two: eight stored at once, without a loop.
    std::memcpy(p - 8, "        ", 8);
    p -= blanks;
  } else {
    while (blanks-- > 0) *--p = ' ';
  }
  Write(std::string_view(p, size_t(end - p)));
}

void WriteLn(std::string_view s) {
  Write(s);
  uint8_t col = bda::CursorCol(), row = bda::CursorRow();
  NewLine(col, row);
  bda::SetCursor(col, row);
}

void ResetConsole() { TextAttr = 0x07; }

}  // namespace pc::con
