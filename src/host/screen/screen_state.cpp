/*
 * Copies the emulated VGA's mode, picture, colours and cursor into a ScreenState that no longer
 * depends on the device; capturing into the same one again reuses its content buffer when that is
 * large enough.
 */
#include "host/screen/screen_state.h"

namespace host {

void CaptureScreen(ScreenState& out) {
  const pc::Vga& vga = pc::TheVga();
  out.mode = vga.Mode();
  if (out.mode == 0x13) {
    out.content.assign(vga.Pixels(), vga.Pixels() + pc::kGraphicsWidth * pc::kGraphicsHeight);
  } else {
    out.content.assign(vga.TextCells(), vga.TextCells() + 2 * pc::kTextColumns * pc::kTextRows);
  }
  out.dac = vga.Dac();
  for (uint8_t c = 0; c < 16; ++c) out.text_colours[c] = vga.TextColour(c);
  out.cursor_shown = vga.CursorShown();
  out.cursor_col = vga.CursorCol();
  out.cursor_row = vga.CursorRow();
}

ScreenState CaptureScreen() {
  ScreenState s;
  CaptureScreen(s);
  return s;
}

}  // namespace host
