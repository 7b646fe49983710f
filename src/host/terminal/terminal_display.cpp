/*
 * Turns a stored screen state into a terminal frame and sends what the painter makes of it through
 * the session. Refresh files the screen under the current virtual time, and Show later looks up
 * the one for the time being heard. ScreenFrame builds the picture from its arguments alone, while
 * Show decides whether there is anything to paint and adds the note and the pause mark to the
 * title.
 */
#include "host/terminal/terminal_display.h"

#include "host/screen/cp437.h"

namespace host {

namespace {

std::string TooSmall(int need_cols, int need_rows, int cols, int rows) {
  return "qvmod needs a terminal of at least " + std::to_string(need_cols) + " x " +
         std::to_string(need_rows) + " for this screen; this one is " + std::to_string(cols) +
         " x " + std::to_string(rows) + ". Please enlarge it.";
}

// The status line's text, for the title: a terminal of 24 rows has no room for the line.
std::string StatusTitle(const uint8_t* cells) {
  std::string text;
  for (int col = 0; col < pc::kTextColumns; ++col) {
    // Each cell is two bytes with the character first, so on 80 columns row 24 starts at byte
    // 3840.
    AppendCp437(text, cells[2 * (kStatusRow * pc::kTextColumns + col)]);
  }
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "qvmod";
  // For "  Ammo 5 " the first kept index is 2 and the last 7, giving a length of 6.
  return "qvmod: " + text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

bool BlinkOn(pc::Time at) { return at / kBlinkHalfPeriod % 2 == 0; }

}  // namespace

TermFrame ScreenFrame(int cols, int rows, const ScreenState& screen, pc::Time at) {
  const ScreenState& vga = screen;
  if (vga.Mode() == 0x13) {
    TermFrame f =
        cols >= kGraphicsMinCols && rows >= kGraphicsMinRows
            ? Centred(GraphicsFrame(vga.Pixels(), vga.Dac(), cols, rows), cols, rows)
            : NoticeFrame(TooSmall(kGraphicsMinCols, kGraphicsMinRows, cols, rows), cols, rows);
    f.title = "qvmod";
    return f;
  }
  TermFrame f;
  if (cols < pc::kTextColumns || rows < kTextMinRows) {
    f = NoticeFrame(TooSmall(pc::kTextColumns, kTextMinRows, cols, rows), cols, rows);
  } else {
    std::array<Rgb, 16> colours;
    for (uint8_t c = 0; c < 16; ++c) colours[c] = ToRgb(vga.TextColour(c));
    f = TextFrame(vga.TextCells(), colours, BlinkOn(at), rows);
    // A cursor on a row the frame leaves out is hidden, not moved.
    f.cursor_shown = vga.CursorShown() && vga.CursorRow() < f.rows;
    f.cursor_col = vga.CursorCol();
    f.cursor_row = vga.CursorRow();
    f = Centred(f, cols, rows);
  }
  // Set last because both branches replace f whole; the too-small notice gets this title as well.
  f.title = StatusTitle(vga.TextCells());
  return f;
}

TerminalDisplay::TerminalDisplay(TerminalSession& session, ColourDepth depth, TitleNote title_note)
    : session_(session), title_note_(std::move(title_note)) {
  painter_.SetDepth(depth);
}

void TerminalDisplay::Refresh() { history_.Keep(pc::Now()); }

void TerminalDisplay::SetPaused(bool paused) {
  paused_ = paused;
  // Show does not compare the pause state, so without this the mark would wait for the next screen
  // change.
  painted_ = false;
}

void TerminalDisplay::Show(pc::Time heard) {
  if (!session_.Active()) return;
  // While the terminal is behind, frames are dropped; once it has caught up the next one
  // is painted over the last one it took.
  if (!session_.CatchUp()) return;
  const ScreenState* screen = history_.At(heard);
  // Taken only once the terminal has caught up, so a resize while it is behind stays pending.
  if (session_.TakeRedraw()) {
    session_.Size(cols_, rows_);
    painter_.Invalidate();
    painted_ = false;
  }
  if (!screen) return;
  // The frame is made from the screen, the terminal's size and the blink alone.
  bool blink = BlinkOn(heard);
  std::string note = title_note_();
  if (painted_ && blink == painted_blink_ && note == painted_note_ && *screen == painted_screen_)
    return;
  painted_ = true;
  painted_screen_ = *screen;
  painted_blink_ = blink;
  painted_note_ = note;
  out_.clear();
  TermFrame frame = ScreenFrame(cols_, rows_, *screen, heard);
  frame.title += note;
  if (paused_) frame.title += " (paused)";
  painter_.Paint(frame, out_);
  // CatchUp left nothing kept, so this text is not dropped.
  if (!out_.empty()) session_.Write(out_);
}

}  // namespace host
