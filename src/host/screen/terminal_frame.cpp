/*
 * Makes frames of character cells out of text screens, pictures and notices, and turns a frame
 * into the escape sequences that change the terminal from the last frame to this one. TextFrame,
 * GraphicsFrame and NoticeFrame build a frame, Centred adds margins, and Paint appends the output
 * to a string. The painter remembers the last frame, the glyphs and colours really sent, and the
 * colours now set. What it appends must therefore reach the terminal complete and in order, or
 * later frames build on a wrong picture.
 */
#include "host/screen/terminal_frame.h"

#include <algorithm>

#include "host/screen/cp437.h"

namespace host {

namespace {

// A half block shows two pixels in one cell, one in the foreground colour and one in the
// background colour.
constexpr uint8_t kUpperHalfBlock = 0xDF, kLowerHalfBlock = 0xDC, kFullBlock = 0xDB;

void AppendNumber(std::string& out, unsigned n) { out += std::to_string(n); }

// A colour as the terminal is given it: 24-bit, or an index with this bit set.
constexpr uint32_t kIndexed = 1u << 24;

uint32_t Shown(ColourDepth depth, Rgb c) {
  // The mark lies above the 24 bits of a direct colour, so the two kinds cannot be mixed up.
  return depth == ColourDepth::kDirect ? c : kIndexed | NearestXterm256(c);
}

// Layer 38 is the foreground and 48 the background. Pure red is 38;2;255;0;0 direct, or 38;5;196
// by index.
void AppendColour(std::string& out, unsigned layer, uint32_t shown) {
  AppendNumber(out, layer);
  if (shown & kIndexed) {
    out += ";5;";
    AppendNumber(out, shown & 0xFF);
    return;
  }
  out += ";2;";
  AppendNumber(out, shown >> 16);
  out += ';';
  AppendNumber(out, (shown >> 8) & 0xFF);
  out += ';';
  AppendNumber(out, shown & 0xFF);
}

// The shortest forms: row and column 1 are the defaults.
void MoveTo(std::string& out, int col, int row) {
  out += "\x1b[";
  // Column 0 of row 0 gives "H" alone, column 0 of row 4 gives "5H", and column 9 of row 0 gives
  // "1;10H".
  if (row > 0 || col > 0) AppendNumber(out, unsigned(row + 1));
  if (col > 0) {
    out += ';';
    AppendNumber(out, unsigned(col + 1));
  }
  out += 'H';
}

void MoveForward(std::string& out, int cols) {
  out += "\x1b[";
  if (cols > 1) AppendNumber(out, unsigned(cols));
  out += 'C';
}

}  // namespace

TermFrame TextFrame(const uint8_t* cells, const std::array<Rgb, 16>& colours, bool blink_on,
                    int rows) {
  TermFrame f;
  f.cols = pc::kTextColumns;
  f.rows = std::clamp(rows, 0, pc::kTextRows);
  f.cells.resize(size_t(f.cols * f.rows));
  for (size_t i = 0; i < f.cells.size(); ++i) {
    uint8_t attr = cells[2 * i + 1];
    TermCell& c = f.cells[i];
    c.code = cells[2 * i];
    c.fg = colours[attr & 0x0F];
    c.bg = colours[(attr >> 4) & 0x07];
    if ((attr & 0x80) && !blink_on) c.fg = c.bg;
  }
  return f;
}

TermFrame Centred(const TermFrame& f, int cols, int rows) {
  // Both margins are equal, so an odd column is left over: 80 columns in 83 get 1 on each side and
  // a frame of 82. A frame larger than the space gets no margin and is not cut.
  int left = std::max(0, (cols - f.cols) / 2), top = std::max(0, (rows - f.rows) / 2);
  if (left == 0 && top == 0) return f;
  TermFrame out = f;
  out.cols = f.cols + 2 * left;
  out.rows = f.rows + 2 * top;
  out.cells.assign(size_t(out.cols * out.rows), TermCell{});
  for (int row = 0; row < f.rows; ++row) {
    std::copy_n(f.cells.begin() + row * f.cols, f.cols,
                out.cells.begin() + (row + top) * out.cols + left);
  }
  out.cursor_col = f.cursor_col + left;
  out.cursor_row = f.cursor_row + top;
  return out;
}

TermFrame GraphicsFrame(const uint8_t* pixels, const std::array<pc::DacEntry, 256>& dac, int cols,
                        int rows) {
  constexpr int W = pc::kGraphicsWidth, H = pc::kGraphicsHeight;
  // Scale so that the picture fits: cols pixels across, 2 per cell down.
  double scale = std::min({1.0, double(cols) / W, double(2 * rows) / H});
  // In 80 x 25 cells the scale is the least of 1, 80/320 and 50/200, so 0.25: 80 x 50 pixels, or
  // 25 rows. The height is kept even, as a cell takes two pixels, and even no space at all gives
  // one cell.
  int out_w = std::max(1, int(W * scale));
  int out_h = std::max(2, int(H * scale) & ~1);
  // Each colour with its red, green and blue 21 bits apart, so that one sum adds all three:
  // a row of 320 pixels stays within them.
  constexpr int kLane = 21;
  constexpr uint64_t kLaneMask = (1u << kLane) - 1;
  std::array<uint64_t, 256> spread;
  for (int i = 0; i < 256; ++i) {
    Rgb c = ToRgb(dac[size_t(i)]);
    spread[size_t(i)] =
        uint64_t(c >> 16) << (2 * kLane) | uint64_t((c >> 8) & 0xFF) << kLane | (c & 0xFF);
  }
  // The source pixels each output column and row covers.
  std::vector<int> x_from(size_t(out_w) + 1), y_from(size_t(out_h) + 1);
  // Each box starts where the one before ends and the last ends at size, so no source pixel is
  // missed. At 80 columns, column 3 covers source pixels 12 to 15.
  auto box = [](int i, int size, int out) { return i * size / out; };
  for (int x = 0; x <= out_w; ++x) x_from[size_t(x)] = box(x, W, out_w);
  for (int y = 0; y <= out_h; ++y) y_from[size_t(y)] = box(y, H, out_h);

  // Each output pixel is the mean colour of the source pixels it covers.
  auto pixel = [&](int x, int y) {
    // At least one source pixel each way, so that n is not zero.
    int x0 = x_from[size_t(x)], x1 = std::max(x0 + 1, x_from[size_t(x) + 1]);
    int y0 = y_from[size_t(y)], y1 = std::max(y0 + 1, y_from[size_t(y) + 1]);
    unsigned r = 0, g = 0, b = 0;
    for (int sy = y0; sy < y1; ++sy) {
      const uint8_t* line = pixels + sy * W;
      uint64_t sum = 0;
      for (int sx = x0; sx < x1; ++sx) sum += spread[line[sx]];
      // The lanes are emptied after each row: 320 x 255 is 81600 and fits 21 bits, but the sum of
      // a whole picture would run into the next lane.
      r += unsigned(sum >> (2 * kLane));
      g += unsigned((sum >> kLane) & kLaneMask);
      b += unsigned(sum & kLaneMask);
    }
    unsigned n = unsigned((x1 - x0) * (y1 - y0));
    // Adding half of n rounds to the nearest: a sum of 7 over 4 pixels gives 2, not 1.
    return Rgb((r + n / 2) / n) << 16 | Rgb((g + n / 2) / n) << 8 | Rgb((b + n / 2) / n);
  };

  TermFrame f;
  f.cols = out_w;
  f.rows = out_h / 2;
  f.cells.resize(size_t(f.cols * f.rows));
  for (int row = 0; row < f.rows; ++row) {
    for (int x = 0; x < out_w; ++x) {
      f.cells[size_t(row * f.cols + x)] = {kUpperHalfBlock, pixel(x, 2 * row),
                                           pixel(x, 2 * row + 1)};
    }
  }
  return f;
}

TermFrame NoticeFrame(const std::string& text, int cols, int rows) {
  // With no columns a word would be cut to nothing and the loop would never advance.
  cols = std::max(1, cols);
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = std::min(text.find(' ', at), text.size());
    // A word longer than a line is cut, and its rest is taken as the next word: "abcdefgh" in 5
    // columns gives "abcde" and "fgh".
    std::string word = text.substr(at, std::min(end - at, size_t(cols)));
    at += word.size();
    // On an empty line the word alone fits, so no empty line is pushed.
    size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
    if (need > size_t(cols)) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  // Lines beyond the rows are dropped from the end. Text with no words leaves a frame of no rows.
  lines.resize(std::min(lines.size(), size_t(std::max(1, rows))));

  TermFrame f;
  f.cols = cols;
  f.rows = int(lines.size());
  f.cells.resize(size_t(f.cols * f.rows), TermCell{' ', 0xFFFFFF, 0});
  for (size_t r = 0; r < lines.size(); ++r) {
    for (size_t i = 0; i < lines[r].size(); ++i)
      f.cells[r * size_t(cols) + i].code = uint8_t(lines[r][i]);
  }
  return f;
}

void TerminalPainter::SetColours(bool set_fg, uint32_t fg, bool set_bg, uint32_t bg,
                                 std::string& out) {
  // A colour the terminal already has is not sent again. After a clear neither is known, and both
  // are sent when asked for.
  set_fg = set_fg && !(fg_known_ && fg == fg_);
  set_bg = set_bg && !(bg_known_ && bg == bg_);
  if (!set_fg && !set_bg) return;
  out += "\x1b[";
  if (set_fg) AppendColour(out, 38, fg);
  if (set_fg && set_bg) out += ';';
  if (set_bg) AppendColour(out, 48, bg);
  out += 'm';
  if (set_fg) fg_ = fg, fg_known_ = true;
  if (set_bg) bg_ = bg, bg_known_ = true;
}

void TerminalPainter::Draw(const Look& look, bool any_glyph, bool blank_ok, Look& drawn,
                           std::string& out) {
  drawn = look;
  // The code stays as the frame asked while drawn holds the glyph sent, which may differ; Paint
  // compares both.
  drawn.drawn = look.code;
  // Only the upper half block has other glyphs that look the same, and they may be used only while
  // the cursor is hidden.
  if (!any_glyph || look.code != kUpperHalfBlock) {
    SetColours(true, look.fg, true, look.bg, out);
    AppendCp437(out, look.code);
    return;
  }
  uint32_t top = look.fg, bottom = look.bg;
  auto differs = [](bool known, uint32_t now, uint32_t want) { return !known || now != want; };
  if (top == bottom) {
    // A blank needs only its background, a full block only its foreground.
    bool full = !blank_ok || (differs(bg_known_, bg_, top) && !differs(fg_known_, fg_, top));
    // A full block is used where a blank is not allowed, or where it saves a colour change because
    // the foreground is already right and the background is not.
    drawn.drawn = full ? kFullBlock : uint8_t(' ');
    SetColours(full, top, !full, top, out);
  } else {
    // Counts the colour changes each half block needs. With red on blue set, blue above red takes
    // two as an upper block and none as a lower one, so the lower is drawn; a tie keeps the upper.
    int upper = differs(fg_known_, fg_, top) + differs(bg_known_, bg_, bottom);
    int lower = differs(fg_known_, fg_, bottom) + differs(bg_known_, bg_, top);
    drawn.drawn = lower < upper ? kLowerHalfBlock : kUpperHalfBlock;
    if (lower < upper) std::swap(top, bottom);
    SetColours(true, top, true, bottom, out);
  }
  AppendCp437(out, drawn.drawn);
}

void TerminalPainter::Paint(const TermFrame& next, std::string& out) {
  bool all = next.cols != shown_.cols || next.rows != shown_.rows;
  if (all) {
    // The reset makes the terminal's colours unknown and the clear removes the old glyphs, so the
    // memory of both is dropped with them.
    out += "\x1b[0m\x1b[2J";
    fg_known_ = bg_known_ = false;
    looks_.assign(next.cells.size(), Look{});
  }
  if (!next.title.empty() && (all || next.title != shown_.title))
    out += "\x1b]0;" + next.title + "\x07";
  // A cursor may take its colour from the glyph under it: with one, glyphs are drawn as given.
  bool any_glyph = !next.cursor_shown;
  // The cursor coming back finds the glyphs drawn without it.
  bool recheck = !all && next.cursor_shown && !shown_.cursor_shown;
  // Where the terminal's cursor stands is not known yet, so the first cell drawn gets a full move.
  int at_col = -1, at_row = -1;
  for (int row = 0; row < next.rows; ++row) {
    for (int col = 0; col < next.cols; ++col) {
      size_t i = size_t(row * next.cols + col);
      const TermCell& c = next.cells[i];
      if (!all && !recheck && c == shown_.cells[i]) continue;
      Look look{c.code, c.code, Shown(depth_, c.fg), Shown(depth_, c.bg)};
      const Look& was = looks_[i];
      // Catches cells whose colours changed but come out as the same palette index, and on a
      // recheck leaves alone those already drawn with their own glyph.
      if (!all && look.code == was.code && look.fg == was.fg && look.bg == was.bg &&
          (any_glyph || was.drawn == look.code)) {
        continue;
      }
      if (row == at_row && col > at_col) {
        MoveForward(out, col - at_col);
      } else if (row != at_row || col != at_col) {
        MoveTo(out, col, row);
      }
      // Copying a terminal's lines may drop the blanks at their ends: none ends a row.
      Draw(look, any_glyph, col + 1 < next.cols, looks_[i], out);
      at_row = row;
      // After the last column this matches no cell, so the next row starts with a move and does
      // not rely on the terminal wrapping.
      at_col = col + 1;
    }
  }
  bool cursor_moved = next.cursor_col != shown_.cursor_col || next.cursor_row != shown_.cursor_row;
  // Drawing a cell moves the terminal's cursor, so it is put back after any output of cells, even
  // when its own place did not change.
  if (next.cursor_shown && (all || cursor_moved || at_row >= 0 || !shown_.cursor_shown)) {
    MoveTo(out, next.cursor_col, next.cursor_row);
  }
  if (all || next.cursor_shown != shown_.cursor_shown)
    out += next.cursor_shown ? "\x1b[?25h" : "\x1b[?25l";
  // Kept last, as the comparisons above need the previous frame.
  shown_ = next;
}

}  // namespace host
