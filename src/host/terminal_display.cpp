/*
 * Draws the PC's screen as it stood at the time now heard. Refresh files screens into the history;
 * Show looks one up, composes it with ScreenFrame and sends the session what the painter makes of
 * it.
 */
#include "host/terminal_display.h"


namespace host {

TermFrame ScreenFrame(int cols, int rows, const ScreenState& screen, pc::Time at) {
  if (cols < pc::kTextColumns || rows < pc::kTextRows) {
    return NoticeFrame("qvmod needs a terminal of at least 80 x 25; this one is " + std::to_string(cols) +
                           " x " + std::to_string(rows) + ". Please enlarge it.",
                       cols);
  }
  const ScreenState& vga = screen;
  if (vga.Mode() == 0x13) return GraphicsFrame(vga.Pixels(), vga.Dac(), cols, rows);
  std::array<Rgb, 16> colours;
  for (uint8_t c = 0; c < 16; ++c) colours[c] = ToRgb(vga.TextColour(c));
  // Blinking cells show in even half periods: 0.5 s gives 1, hidden; 1 s gives 2, shown.
  TermFrame f = TextFrame(vga.TextCells(), colours, at / kBlinkHalfPeriod % 2 == 0);
  f.cursor_shown = vga.CursorShown();
  f.cursor_col = vga.CursorCol();
  f.cursor_row = vga.CursorRow();
  return f;
}

void TerminalDisplay::Refresh() { history_.Keep(pc::Now()); }

void TerminalDisplay::Show(pc::Time heard) {
  if (!session_.Active()) return;
  const ScreenState* screen = history_.At(heard);
  // TakeRedraw answers true only once, so it is acted on even when no screen is found below.
  if (session_.TakeRedraw()) {
    session_.Size(cols_, rows_);
    painter_.Invalidate();
  }
  if (!screen) return;
  out_.clear();
  painter_.Paint(ScreenFrame(cols_, rows_, *screen, heard), out_);
  if (!out_.empty()) session_.Write(out_);
}

}  // namespace host
