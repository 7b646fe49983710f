#include "host/terminal_display.h"

#include "platform/vga.h"

namespace host {

TermFrame ScreenFrame(int cols, int rows, pc::Time now) {
  if (cols < pc::kTextColumns || rows < pc::kTextRows) {
    return NoticeFrame("qvmod needs a terminal of at least 80 x 25; this one is " + std::to_string(cols) +
                           " x " + std::to_string(rows) + ". Please enlarge it.",
                       cols);
  }
  const pc::Vga& vga = pc::TheVga();
  if (vga.Mode() == 0x13) return GraphicsFrame(vga.Pixels(), vga.Dac(), cols, rows);
  std::array<Rgb, 16> colours;
  for (uint8_t c = 0; c < 16; ++c) colours[c] = ToRgb(vga.TextColour(c));
  TermFrame f = TextFrame(vga.TextCells(), colours, now / kBlinkHalfPeriod % 2 == 0);
  f.cursor_shown = vga.CursorShown();
  f.cursor_col = vga.CursorCol();
  f.cursor_row = vga.CursorRow();
  return f;
}

void TerminalDisplay::Refresh() {
  if (!session_.Active()) return;
  // While the terminal is behind, frames are dropped; once it has caught up it is drawn anew.
  if (!session_.CatchUp()) return;
  HostClock::time_point wall = HostClock::now();
  bool redraw = session_.TakeRedraw() | session_.TakeCaughtUp();
  bool key = session_.TakeKeyNoted();
  if (!redraw && !key && wall - last_ < kTerminalFramePeriod) return;
  last_ = wall;
  if (redraw) {
    session_.Size(cols_, rows_);
    painter_.Invalidate();
  }
  out_.clear();
  painter_.Paint(ScreenFrame(cols_, rows_, pc::Now()), out_);
  if (!out_.empty()) session_.Write(out_);
}

}  // namespace host
