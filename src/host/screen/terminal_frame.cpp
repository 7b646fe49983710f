#include "host/screen/terminal_frame.h"

#include <algorithm>

#include "host/screen/cp437.h"

namespace host {

namespace {

constexpr uint8_t kUpperHalfBlock = 0xDF;

void AppendNumber(std::string& out, unsigned n) { out += std::to_string(n); }

// A colour as the terminal is given it: 24-bit, or an index with this bit set.
constexpr uint32_t kIndexed = 1u << 24;

uint32_t Shown(ColourDepth depth, Rgb c) {
  return depth == ColourDepth::kDirect ? c : kIndexed | NearestXterm256(c);
}

void AppendColour(std::string& out, unsigned layer, uint32_t shown) {
  out += ';';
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

void MoveTo(std::string& out, int col, int row) {
  out += "\x1b[";
  AppendNumber(out, unsigned(row + 1));
  out += ';';
  AppendNumber(out, unsigned(col + 1));
  out += 'H';
}

}  // namespace

Rgb ToRgb(pc::DacEntry e) {
  auto eight = [](uint8_t v) { return Rgb((v & 63) * 255 + 31) / 63; };
  return eight(e.r) << 16 | eight(e.g) << 8 | eight(e.b);
}

TermFrame TextFrame(const uint8_t* cells, const std::array<Rgb, 16>& colours, bool blink_on, int rows) {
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

TermFrame GraphicsFrame(const uint8_t* pixels, const std::array<pc::DacEntry, 256>& dac, int cols,
                        int rows) {
  constexpr int W = pc::kGraphicsWidth, H = pc::kGraphicsHeight;
  // Scale so that the picture fits: cols pixels across, 2 per cell down.
  double scale = std::min({1.0, double(cols) / W, double(2 * rows) / H});
  int out_w = std::max(1, int(W * scale));
  int out_h = std::max(2, int(H * scale) & ~1);
  std::array<Rgb, 256> rgb;
  for (int i = 0; i < 256; ++i) rgb[size_t(i)] = ToRgb(dac[size_t(i)]);

  // Each output pixel is the mean colour of the source pixels it covers.
  auto pixel = [&](int x, int y) {
    int x0 = x * W / out_w, x1 = std::max(x0 + 1, (x + 1) * W / out_w);
    int y0 = y * H / out_h, y1 = std::max(y0 + 1, (y + 1) * H / out_h);
    if (x1 - x0 == 1 && y1 - y0 == 1) return rgb[pixels[y0 * W + x0]];
    unsigned r = 0, g = 0, b = 0, n = 0;
    for (int sy = y0; sy < y1; ++sy) {
      for (int sx = x0; sx < x1; ++sx) {
        Rgb c = rgb[pixels[sy * W + sx]];
        r += c >> 16;
        g += (c >> 8) & 0xFF;
        b += c & 0xFF;
        ++n;
      }
    }
    return Rgb((r + n / 2) / n) << 16 | Rgb((g + n / 2) / n) << 8 | Rgb((b + n / 2) / n);
  };

  TermFrame f;
  f.cols = out_w;
  f.rows = out_h / 2;
  f.cells.resize(size_t(f.cols * f.rows));
  for (int row = 0; row < f.rows; ++row) {
    for (int x = 0; x < out_w; ++x) {
      f.cells[size_t(row * f.cols + x)] = {kUpperHalfBlock, pixel(x, 2 * row), pixel(x, 2 * row + 1)};
    }
  }
  return f;
}

TermFrame NoticeFrame(const std::string& text, int cols, int rows) {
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
    std::string word = text.substr(at, std::min(end - at, size_t(cols)));
    at += word.size();
    size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
    if (need > size_t(cols)) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  lines.resize(std::min(lines.size(), size_t(std::max(1, rows))));

  TermFrame f;
  f.cols = cols;
  f.rows = int(lines.size());
  f.cells.resize(size_t(f.cols * f.rows), TermCell{' ', 0xFFFFFF, 0});
  for (size_t r = 0; r < lines.size(); ++r) {
    for (size_t i = 0; i < lines[r].size(); ++i) f.cells[r * size_t(cols) + i].code = uint8_t(lines[r][i]);
  }
  return f;
}

void TerminalPainter::Paint(const TermFrame& next, std::string& out) {
  bool all = next.cols != shown_.cols || next.rows != shown_.rows;
  if (all) out += "\x1b[0m\x1b[2J";
  if (!next.title.empty() && (all || next.title != shown_.title)) out += "\x1b]0;" + next.title + "\x07";
  bool have_colour = false;
  uint32_t fg = 0, bg = 0;
  int at_col = -1, at_row = -1;
  for (int row = 0; row < next.rows; ++row) {
    for (int col = 0; col < next.cols; ++col) {
      size_t i = size_t(row * next.cols + col);
      const TermCell& c = next.cells[i];
      if (!all && c == shown_.cells[i]) continue;
      if (row != at_row || col != at_col) MoveTo(out, col, row);
      uint32_t cell_fg = Shown(depth_, c.fg), cell_bg = Shown(depth_, c.bg);
      if (!have_colour || cell_fg != fg || cell_bg != bg) {
        out += "\x1b[0";
        AppendColour(out, 38, cell_fg);
        AppendColour(out, 48, cell_bg);
        out += 'm';
        fg = cell_fg;
        bg = cell_bg;
        have_colour = true;
      }
      AppendCp437(out, c.code);
      at_row = row;
      at_col = col + 1;
    }
  }
  bool cursor_moved = next.cursor_col != shown_.cursor_col || next.cursor_row != shown_.cursor_row;
  if (next.cursor_shown && (all || cursor_moved || at_row >= 0 || !shown_.cursor_shown)) {
    MoveTo(out, next.cursor_col, next.cursor_row);
  }
  if (all || next.cursor_shown != shown_.cursor_shown) out += next.cursor_shown ? "\x1b[?25h" : "\x1b[?25l";
  shown_ = next;
}

}  // namespace host
