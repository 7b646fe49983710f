#include <gtest/gtest.h>
#include <iconv.h>

#include <random>

#include "host/screen/cp437.h"
#include "host/screen/terminal_frame.h"

namespace host {
namespace {

TEST(TerminalCp437, MatchesIconvFrom20hToFEh) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  ASSERT_NE(cd, iconv_t(-1)) << "iconv has no CP437";
  for (int code = 0x20; code <= 0xFE; ++code) {
    char in = char(code), out[8] = {};
    char* inp = &in;
    char* outp = out;
    size_t inleft = 1, outleft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), size_t(-1)) << std::hex << code;
    std::string ours;
    AppendCp437(ours, uint8_t(code));
    // iconv keeps 7Fh as the control character; the PC's font draws it as a house.
    if (code == 0x7F) {
      EXPECT_EQ(ours, "\u2302");
      continue;
    }
    EXPECT_EQ(ours, std::string(out, sizeof out - outleft)) << "code " << std::hex << code;
  }
  iconv_close(cd);
}

// What a terminal shows after the painter's output: just enough of one to check it.
struct Screen {
  int cols, rows;
  std::vector<std::u32string::value_type> glyph;
  std::vector<Rgb> fg, bg;
  bool cursor_shown = true;
  int col = 0, row = 0;

  Screen(int c, int r) : cols(c), rows(r), glyph(size_t(c * r), U' '), fg(size_t(c * r)), bg(size_t(c * r)) {}

  void Apply(const std::string& s) {
    Rgb cur_fg = 0, cur_bg = 0;
    for (size_t i = 0; i < s.size();) {
      if (s[i] == '\x1b') {
        ASSERT_EQ(s[i + 1], '[');
        size_t j = i + 2;
        while (!std::isalpha(uint8_t(s[j]))) ++j;
        std::string p = s.substr(i + 2, j - i - 2);
        char f = s[j];
        i = j + 1;
        std::vector<unsigned> n;
        for (size_t k = 0; k < p.size();) {
          size_t e = p.find(';', k);
          if (e == std::string::npos) e = p.size();
          if (std::isdigit(uint8_t(p[k]))) n.push_back(unsigned(std::stoul(p.substr(k, e - k))));
          k = e + 1;
        }
        if (f == 'H') {
          row = int(n[0]) - 1;
          col = int(n[1]) - 1;
        } else if (f == 'J') {
          std::fill(glyph.begin(), glyph.end(), U' ');
        } else if (f == 'm') {
          if (n.size() != 11) continue;  // a reset, with colours to follow
          cur_fg = n[3] << 16 | n[4] << 8 | n[5];
          cur_bg = n[8] << 16 | n[9] << 8 | n[10];
        } else if (f == 'h' || f == 'l') {
          cursor_shown = f == 'h';
        }
        continue;
      }
      uint8_t c = uint8_t(s[i]);
      char32_t u = c;
      int more = c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (more) u = c & (more == 2 ? 0x0F : 0x1F);
      for (int k = 1; k <= more; ++k) u = u << 6 | (uint8_t(s[i + size_t(k)]) & 0x3F);
      i += size_t(more) + 1;
      size_t at = size_t(row * cols + col);
      glyph[at] = u;
      fg[at] = cur_fg;
      bg[at] = cur_bg;
      ++col;
    }
  }

  void ExpectShows(const TermFrame& f) {
    for (int r = 0; r < f.rows; ++r) {
      for (int c = 0; c < f.cols; ++c) {
        const TermCell& cell = f.cells[size_t(r * f.cols + c)];
        size_t at = size_t(r * cols + c);
        ASSERT_EQ(glyph[at], char32_t(kCp437[cell.code])) << r << "," << c;
        ASSERT_EQ(fg[at], cell.fg) << r << "," << c;
        ASSERT_EQ(bg[at], cell.bg) << r << "," << c;
      }
    }
    EXPECT_EQ(cursor_shown, f.cursor_shown);
    if (f.cursor_shown) {
      EXPECT_EQ(col, f.cursor_col);
      EXPECT_EQ(row, f.cursor_row);
    }
  }
};

std::array<Rgb, 16> Colours() {
  std::array<Rgb, 16> c;
  for (size_t i = 0; i < 16; ++i) c[i] = Rgb(0x10101 * (i * 16));
  return c;
}

TEST(TerminalPainter, RepaintsOnlyWhatChangedAndStaysTrue) {
  std::mt19937 rng(7);
  std::vector<uint8_t> cells(80 * 25 * 2);
  for (uint8_t& b : cells) b = uint8_t(rng());
  TerminalPainter painter;
  Screen screen(80, 25);
  std::string out;
  TermFrame f = TextFrame(cells.data(), Colours(), true);
  painter.Paint(f, out);
  screen.Apply(out);
  screen.ExpectShows(f);

  out.clear();
  painter.Paint(f, out);
  EXPECT_EQ(out, "");  // nothing changed, nothing written

  for (int round = 0; round < 20; ++round) {
    for (int k = 0; k < 5; ++k) cells[rng() % cells.size()] = uint8_t(rng());
    f = TextFrame(cells.data(), Colours(), round % 2);
    f.cursor_shown = round % 3 != 0;
    f.cursor_col = int(rng() % 80);
    f.cursor_row = int(rng() % 25);
    out.clear();
    painter.Paint(f, out);
    screen.Apply(out);
    screen.ExpectShows(f);
  }
  // One changed cell: one move and one glyph.
  cells[2 * (3 * 80 + 10)] = 'Q';
  cells[2 * (3 * 80 + 10) + 1] = 0x07;
  f.cells[3 * 80 + 10] = TextFrame(cells.data(), Colours(), true).cells[3 * 80 + 10];
  out.clear();
  painter.Paint(f, out);
  ASSERT_TRUE(f.cursor_shown);
  EXPECT_EQ(out, "\x1b[4;11H\x1b[0;38;2;112;112;112;48;2;0;0;0mQ\x1b[" + std::to_string(f.cursor_row + 1) +
                     ";" + std::to_string(f.cursor_col + 1) + "H");
}

TEST(TerminalFrame, BlinkHidesTheCharacterInItsOffPhase) {
  std::vector<uint8_t> cells(80 * 25 * 2, 0);
  cells[0] = 'L';
  cells[1] = 0x9E;  // blinking yellow on blue
  std::array<Rgb, 16> colours = Colours();
  TermCell on = TextFrame(cells.data(), colours, true).cells[0];
  TermCell off = TextFrame(cells.data(), colours, false).cells[0];
  EXPECT_EQ(on, (TermCell{'L', colours[14], colours[1]}));
  EXPECT_EQ(off, (TermCell{'L', colours[1], colours[1]}));
}

TEST(TerminalFrame, GraphicsAsHalfBlocksFullSizeOrScaledToFit) {
  std::vector<uint8_t> pixels(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) pixels[size_t(y * 320 + x)] = uint8_t((x + y) % 2);  // a checkerboard
  }
  pixels[0] = 2;
  std::array<pc::DacEntry, 256> dac{};
  dac[1] = {63, 63, 63};
  dac[2] = {63, 0, 0};

  TermFrame full = GraphicsFrame(pixels.data(), dac, 330, 120);
  ASSERT_EQ(full.cols, 320);
  ASSERT_EQ(full.rows, 100);
  EXPECT_EQ(full.cells[0], (TermCell{0xDF, 0xFF0000, 0xFFFFFF}));
  EXPECT_EQ(full.cells[1], (TermCell{0xDF, 0xFFFFFF, 0x000000}));

  // 80 x 24: the 4:1 reduction that fits 48 pixel rows, each cell the mean of its pixels.
  TermFrame small = GraphicsFrame(pixels.data(), dac, 80, 24);
  EXPECT_EQ(small.cols, 76);
  EXPECT_EQ(small.rows, 24);
  EXPECT_EQ(small.cells[small.cells.size() - 1].fg, 0x808080u);
}

// The notice's lines as text, blanks on the right removed.
std::vector<std::string> Lines(const TermFrame& f) {
  std::vector<std::string> lines;
  for (int r = 0; r < f.rows; ++r) {
    std::string line;
    for (int c = 0; c < f.cols; ++c) line += char(f.cells[size_t(r * f.cols + c)].code);
    lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return lines;
}

TEST(TerminalFrame, NoticeWrapsAtBlanksToTheWidthAndIsCutToTheHeight) {
  const std::string text = "qvmod needs 80 x 24; this one is 60 x 20.";
  struct Case {
    int cols, rows;
    std::vector<std::string> lines;
  };
  for (const Case& c : {Case{80, 5, {text}},
                        Case{20, 5, {"qvmod needs 80 x 24;", "this one is 60 x 20."}},
                        Case{19, 5, {"qvmod needs 80 x", "24; this one is 60", "x 20."}},
                        Case{4, 3, {"qvmo", "d", "need"}},
                        Case{20, 1, {"qvmod needs 80 x 24;"}}}) {
    TermFrame f = NoticeFrame(text, c.cols, c.rows);
    EXPECT_EQ(f.cols, c.cols);
    EXPECT_EQ(Lines(f), c.lines) << c.cols << " x " << c.rows;
  }
}

TEST(TerminalPainter, In256ColoursGivesOnlyPaletteIndices) {
  std::vector<uint8_t> cells(80 * 25 * 2);
  for (size_t i = 0; i < cells.size(); i += 2) cells[i + 1] = uint8_t(i / 2);  // every attribute
  std::array<Rgb, 16> colours{};
  colours[4] = 0xAA0000;
  colours[15] = 0xFFFFFF;
  TerminalPainter painter;
  painter.SetDepth(ColourDepth::kXterm256);
  std::string out;
  painter.Paint(TextFrame(cells.data(), colours, true), out);
  EXPECT_EQ(out.find(";2;"), std::string::npos);
  EXPECT_NE(out.find("\x1b[0;38;5;231;48;5;124m"), std::string::npos);  // white on red

  // Neighbours that differ only within one palette entry share their colour change.
  TermFrame f = NoticeFrame("ab", 2, 1);
  f.cells[1].fg = 0xFEFEFE;
  out.clear();
  painter.Paint(f, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;38;5;231;48;5;16mab\x1b[?25l");
}

TEST(TerminalPainter, SetsTheTitleWhenItChangesAndOnARepaintOfAll) {
  TerminalPainter painter;
  TermFrame f = NoticeFrame("x", 1, 1);
  f.title = "qvmod: Big...";
  std::string out;
  painter.Paint(f, out);
  EXPECT_NE(out.find("\x1b]0;qvmod: Big...\x07"), std::string::npos);
  out.clear();
  painter.Paint(f, out);
  EXPECT_EQ(out, "");
  f.title = "qvmod";
  painter.Paint(f, out);
  EXPECT_EQ(out, "\x1b]0;qvmod\x07");
  out.clear();
  painter.Invalidate();
  painter.Paint(f, out);
  EXPECT_NE(out.find("\x1b]0;qvmod\x07"), std::string::npos);
}

}  // namespace
}  // namespace host
