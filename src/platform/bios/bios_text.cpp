/*
 * Scrolls or blanks a window of cells directly in text memory, raising every row's store count so
 * that a writer's remembered count no longer matches.
 */
#include "platform/bios/bios_text.h"

#include <algorithm>

namespace pc {

namespace detail {
uint32_t g_row_stores[kLastRow + 1] = {};
}

void NoteTextStored() {
  for (uint32_t& n : detail::g_row_stores) ++n;
}

void ScrollWindow(bool up, int lines, uint8_t attr, int top, int left, int bottom, int right,
                  uint8_t page) {
  bottom = std::min(bottom, 24);
  right = std::min(right, 79);
  if (top > bottom || left > right) return;
  NoteTextStored();
  int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  int width_bytes = (right - left + 1) * 2;
  // Each row is read before it is overwritten: up by 1 from top 0 copies row 1 to 0, then 2 to 1.
  for (int i = 0; i < height - lines; ++i) {
    int to = up ? top + i : bottom - i;
    int from = up ? to + lines : to - lines;
    std::copy_n(Ptr(TextCell(left, from, page)), width_bytes, Ptr(TextCell(left, to, page)));
  }
  // When lines equals height nothing was copied, and this blanks the whole window.
  for (int i = 0; i < lines; ++i) {
    int row = up ? bottom - i : top + i;
    for (int col = left; col <= right; ++col)
      PokeW(TextCell(col, row, page), uint16_t(attr << 8 | 0x20));
  }
}

}  // namespace pc
