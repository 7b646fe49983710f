/*
 * Checks how frames are built from text, pixels and notices, and what bytes the painter sends to
 * show them. Most painter tests run its output through Screen, a small terminal that keeps its
 * state between calls, and compare the result with the frame; others compare the bytes themselves,
 * to hold the painter to short output. Since a painter sends differences from its last frame, a
 * Screen has to be given each output of one painter, in order.
 */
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
    // iconv moves both pointers and lowers both counts, which is why they are set up anew for each
    // code; sizeof out - outleft is then the length written.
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

// What a terminal shows after the painter's output: just enough of one to check it. Colours
// are kept as the painter's sequences give them: 24-bit, or an index with bit 24 set.
constexpr uint32_t kIndexed = 1u << 24;
// Both flags lie above the 24 bits of a colour, so index 16, kept as 0x1000010, can't pass for the
// direct colour 0x000010.
constexpr uint32_t kDefault = 1u << 25;  // the terminal's own colour, after a reset

// The three arrays hold a cell at row * cols + col, with row and col counted from 0. A failed
// ASSERT in a method leaves that method alone, so a caller that must stop has to ask for the
// failure itself.
struct Screen {
  int cols, rows;
  std::vector<char32_t> glyph;
  std::vector<uint32_t> fg, bg;
  bool cursor_shown = true;
  int col = 0, row = 0;
  uint32_t cur_fg = kDefault, cur_bg = kDefault;

  Screen(int c, int r)
      : cols(c),
        rows(r),
        glyph(size_t(c * r), U' '),
        fg(size_t(c * r), kDefault),
        bg(size_t(c * r), kDefault) {}

  // Each parameter of an SGR in turn; a colour is 38 or 48, then 2;r;g;b or 5;n.
  void Colours(const std::vector<unsigned>& n) {
    // A colour moves k to its last parameter and the loop steps past it: in 38;5;231;48;5;16 the
    // first colour leaves k at 2, and the next turn finds the 48.
    for (size_t k = 0; k < n.size(); ++k) {
      if (n[k] == 0) {
        cur_fg = cur_bg = kDefault;
        continue;
      }
      ASSERT_TRUE(n[k] == 38 || n[k] == 48) << n[k];
      uint32_t& layer = n[k] == 38 ? cur_fg : cur_bg;
      ASSERT_LT(k + 2, n.size());
      if (n[k + 1] == 5) {
        layer = kIndexed | n[k + 2];
        k += 2;
      } else {
        ASSERT_EQ(n[k + 1], 2u);
        ASSERT_LT(k + 4, n.size());
        layer = n[k + 2] << 16 | n[k + 3] << 8 | n[k + 4];
        k += 4;
      }
    }
  }

  void Apply(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
      if (s[i] == '\x1b') {
        // A title begins with ESC ] and would fail here, so Screen suits frames without one.
        ASSERT_EQ(s[i + 1], '[');
        size_t j = i + 2;
        while (!std::isalpha(uint8_t(s[j]))) ++j;
        std::string p = s.substr(i + 2, j - i - 2);
        char f = s[j];
        i = j + 1;
        std::vector<unsigned> n;
        // The bound is <= so that an empty string ends after one turn with no parameters. "2;6"
        // gives 2 and 6; the "?25" of the cursor sequences starts with no digit and is skipped, as
        // their last letter tells enough.
        for (size_t k = 0; k <= p.size();) {
          size_t e = std::min(p.find(';', k), p.size());
          if (k < p.size() && std::isdigit(uint8_t(p[k])))
            n.push_back(unsigned(std::stoul(p.substr(k, e - k))));
          k = e + 1;
        }
        // A parameter left out counts as 1: ESC [ 2 H is the start of the second row, ESC [ H the
        // top left corner.
        auto param = [&](size_t k) { return k < n.size() ? int(n[k]) : 1; };
        if (f == 'H') {
          row = param(0) - 1;
          col = param(1) - 1;
        } else if (f == 'C') {
          col += param(0);
        } else if (f == 'J') {
          // The screen is cleared to the colours in effect, so a reset has to come before it for a
          // default background. The cursor stays where it was.
          std::fill(glyph.begin(), glyph.end(), U' ');
          std::fill(fg.begin(), fg.end(), cur_fg);
          std::fill(bg.begin(), bg.end(), cur_bg);
        } else if (f == 'm') {
          Colours(n.empty() ? std::vector<unsigned>{0} : n);
        } else if (f == 'h' || f == 'l') {
          cursor_shown = f == 'h';
        }
        continue;
      }
      uint8_t c = uint8_t(s[i]);
      char32_t u = c;
      // The lead byte tells how many bytes follow, two at most here. E2 96 80 starts as 2, becomes
      // 0x96 with the second byte and 0x2580 with the third.
      int more = c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (more) u = c & (more == 2 ? 0x0F : 0x1F);
      for (int k = 1; k <= more; ++k) u = u << 6 | (uint8_t(s[i + size_t(k)]) & 0x3F);
      i += size_t(more) + 1;
      // There is no wrapping: col may come to rest at cols after a row's last cell, but a glyph
      // sent from there fails.
      ASSERT_LT(col, cols);
      size_t at = size_t(row * cols + col);
      glyph[at] = u;
      fg[at] = cur_fg;
      bg[at] = cur_bg;
      ++col;
    }
  }

  // The colours of the upper and lower half of a cell drawn with a block or a blank.
  std::pair<uint32_t, uint32_t> Halves(size_t at) const {
    switch (glyph[at]) {
      case U'\u2580':
        return {fg[at], bg[at]};
      case U'\u2584':
        return {bg[at], fg[at]};
      case U'\u2588':
        return {fg[at], fg[at]};
      case U' ':
        return {bg[at], bg[at]};
    }
    // No expected colour equals kDefault, so any other glyph in place of a half block fails the
    // comparison.
    return {kDefault, kDefault};
  }

  // Upper half blocks as they look; with the cursor shown, every glyph as given.
  void ExpectShows(const TermFrame& f, ColourDepth depth = ColourDepth::kDirect) {
    auto sent = [&](Rgb c) {
      return depth == ColourDepth::kDirect ? c : kIndexed | NearestXterm256(c);
    };
    for (int r = 0; r < f.rows; ++r) {
      for (int c = 0; c < f.cols; ++c) {
        const TermCell& cell = f.cells[size_t(r * f.cols + c)];
        size_t at = size_t(r * cols + c);
        // The painter may draw a half block as a lower half, a full block or a blank if the two
        // halves look right, so their colours are compared and not the glyph.
        if (cell.code == 0xDF && !f.cursor_shown) {
          ASSERT_EQ(Halves(at), std::pair(sent(cell.fg), sent(cell.bg))) << r << "," << c;
          continue;
        }
        ASSERT_EQ(glyph[at], char32_t(kCp437[cell.code])) << r << "," << c;
        ASSERT_EQ(fg[at], sent(cell.fg)) << r << "," << c;
        ASSERT_EQ(bg[at], sent(cell.bg)) << r << "," << c;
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
  // Sixteen different greys, entry 9 being 0x909090, so that a mixed-up attribute shows as a wrong
  // colour.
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
    // The blink phase turns over each round, which changes cells whose bytes did not. The last
    // round, 19, has blink on and the cursor shown, and the single-cell check below starts from
    // that frame.
    f = TextFrame(cells.data(), Colours(), round % 2);
    f.cursor_shown = round % 3 != 0;
    f.cursor_col = int(rng() % 80);
    f.cursor_row = int(rng() % 25);
    out.clear();
    painter.Paint(f, out);
    screen.Apply(out);
    screen.ExpectShows(f);
  }
  // One changed cell: one move, the colours that differ from those in effect, the glyph.
  cells[2 * (3 * 80 + 10)] = 'Q';
  cells[2 * (3 * 80 + 10) + 1] = 0x07;
  // One cell is replaced and not the whole frame, so that nothing else can differ from what the
  // painter last sent.
  f.cells[3 * 80 + 10] = TextFrame(cells.data(), Colours(), true).cells[3 * 80 + 10];
  out.clear();
  painter.Paint(f, out);
  ASSERT_TRUE(f.cursor_shown);
  std::string cursor =
      "\x1b[" + std::to_string(f.cursor_row + 1) + ";" + std::to_string(f.cursor_col + 1) + "H";
  // Seven bytes of move and one of glyph are the least possible before the cursor's own move;
  // colours may come between.
  ASSERT_GE(out.size(), 8 + cursor.size());
  EXPECT_EQ(out.substr(0, 7), "\x1b[4;11H");
  EXPECT_EQ(out.substr(out.size() - cursor.size() - 1), "Q" + cursor);
  EXPECT_EQ(out.find("[0;"), std::string::npos);
  screen.Apply(out);
  screen.ExpectShows(f);
}

TEST(TerminalFrame, BlinkHidesTheCharacterInItsOffPhase) {
  std::vector<uint8_t> cells(80 * 25 * 2, 0);
  cells[0] = 'L';
  cells[1] = 0x9E;  // blinking yellow on blue
  std::array<Rgb, 16> colours = Colours();
  // In 0x9E the top bit is blink, the next three give background 1 and the low four foreground 14.
  // The off phase keeps the code and paints it in its background.
  TermCell on = TextFrame(cells.data(), colours, true).cells[0];
  TermCell off = TextFrame(cells.data(), colours, false).cells[0];
  EXPECT_EQ(on, (TermCell{'L', colours[14], colours[1]}));
  EXPECT_EQ(off, (TermCell{'L', colours[1], colours[1]}));
}

TEST(TerminalFrame, GraphicsAsHalfBlocksFullSizeOrScaledToFit) {
  std::vector<uint8_t> pixels(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x)
      pixels[size_t(y * 320 + x)] = uint8_t((x + y) % 2);  // a checkerboard
  }
  pixels[0] = 2;
  std::array<pc::DacEntry, 256> dac{};
  dac[1] = {63, 63, 63};
  dac[2] = {63, 0, 0};

  // 200 pixel rows make 100 rows of half blocks. The larger terminal neither enlarges the picture
  // nor adds margins to it.
  TermFrame full = GraphicsFrame(pixels.data(), dac, 330, 120);
  ASSERT_EQ(full.cols, 320);
  ASSERT_EQ(full.rows, 100);
  // Cell 0 has the red pixel above and a white one below, as (0 + 1) % 2 = 1; cell 1 has white
  // above black.
  EXPECT_EQ(full.cells[0], (TermCell{0xDF, 0xFF0000, 0xFFFFFF}));
  EXPECT_EQ(full.cells[1], (TermCell{0xDF, 0xFFFFFF, 0x000000}));

  // 80 x 24: the 4:1 reduction that fits 48 pixel rows, each cell the mean of its pixels.
  TermFrame small = GraphicsFrame(pixels.data(), dac, 80, 24);
  // The height decides: 320 * 48 / 200 = 76.8 columns, cut to 76.
  EXPECT_EQ(small.cols, 76);
  EXPECT_EQ(small.rows, 24);
  // Half black and half white is 127.5, rounded up to 0x80; the last cell is far from the red
  // pixel.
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
  // A line may fill the width exactly, as the 20 characters up to the semicolon do, and the blank
  // at a break is dropped. A word longer than the line is cut, hence "qvmo" and "d". The frame has
  // no more rows than it has lines, even when more are allowed.
  for (const Case& c :
       {Case{80, 5, {text}}, Case{20, 5, {"qvmod needs 80 x 24;", "this one is 60 x 20."}},
        Case{19, 5, {"qvmod needs 80 x", "24; this one is 60", "x 20."}},
        Case{4, 3, {"qvmo", "d", "need"}}, Case{20, 1, {"qvmod needs 80 x 24;"}}}) {
    TermFrame f = NoticeFrame(text, c.cols, c.rows);
    EXPECT_EQ(f.cols, c.cols);
    EXPECT_EQ(Lines(f), c.lines) << c.cols << " x " << c.rows;
  }
}

TEST(TerminalPainter, In256ColoursGivesOnlyPaletteIndices) {
  std::vector<uint8_t> cells(80 * 25 * 2);
  // The attribute is the cell's index modulo 256, so cell 0x4F has attribute 0x4F: colour 15 on
  // colour 4.
  for (size_t i = 0; i < cells.size(); i += 2) cells[i + 1] = uint8_t(i / 2);  // every attribute
  std::array<Rgb, 16> colours{};
  colours[4] = 0xAA0000;
  colours[15] = 0xFFFFFF;
  TerminalPainter painter;
  painter.SetDepth(ColourDepth::kXterm256);
  std::string out;
  TermFrame text = TextFrame(cells.data(), colours, true);
  painter.Paint(text, out);
  EXPECT_EQ(out.find(";2;"), std::string::npos);
  Screen screen(80, 25);
  screen.Apply(out);
  screen.ExpectShows(text, ColourDepth::kXterm256);
  EXPECT_EQ(screen.fg[0x4F], kIndexed | 231);  // white on red
  EXPECT_EQ(screen.bg[0x4F], kIndexed | 124);

  // Neighbours that differ only within one palette entry share their colour change.
  TermFrame f = NoticeFrame("ab", 2, 1);
  f.cells[1].fg = 0xFEFEFE;
  out.clear();
  painter.Paint(f, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[2J\x1b[H\x1b[38;5;231;48;5;16mab\x1b[?25l");
  // Nor is a cell sent again when its change stays within them.
  f.cells[0].bg = 0x010101;
  out.clear();
  painter.Paint(f, out);
  EXPECT_EQ(out, "");
}

// Half-block pictures from a few colours, so that cells repeat their neighbours' colours
// and have equal halves, changed a little at a time and now and then with the cursor shown.
TEST(TerminalPainter, HalfBlocksShowTheirTwoHalvesThroughEveryChange) {
  for (ColourDepth depth : {ColourDepth::kDirect, ColourDepth::kXterm256}) {
    std::mt19937 rng(11);
    const Rgb colours[] = {0x000000, 0xFFFFFF, 0xAA0000, 0x00AA00, 0xABABAB};
    auto colour = [&] { return colours[rng() % std::size(colours)]; };
    TermFrame f;
    f.cols = 30;
    f.rows = 8;
    f.cells.resize(30 * 8);
    for (TermCell& c : f.cells) c = {0xDF, colour(), colour()};
    TerminalPainter painter;
    painter.SetDepth(depth);
    Screen screen(30, 8);
    for (int round = 0; round < 60; ++round) {
      // Every tenth round makes 200 changes to the 240 cells, the others at most 19, so both dense
      // and sparse repaints occur.
      int changes = round % 10 == 0 ? 200 : int(rng() % 20);
      for (int k = 0; k < changes; ++k) {
        TermCell& c = f.cells[rng() % f.cells.size()];
        (rng() % 2 ? c.fg : c.bg) = colour();
      }
      // When the cursor appears, each glyph must be as given, even in cells that did not change:
      // those drawn earlier as another block have to be sent again.
      f.cursor_shown = round % 7 == 6;
      std::string out;
      painter.Paint(f, out);
      screen.Apply(out);
      screen.ExpectShows(f, depth);
      // Without this, one wrong cell would be reported again in the rounds after it.
      if (::testing::Test::HasFatalFailure()) return;
      // A row's last cell with two equal halves has to come out as a full block, never as a blank.
      for (int r = 0; r < f.rows; ++r)
        ASSERT_NE(screen.glyph[size_t(r * 30 + 29)], U' ') << "row " << r;
    }
  }
}

TEST(TerminalPainter, DrawsAHalfBlockWithTheFewestColourChanges) {
  const Rgb a = 0x0000AA, b = 0x00AA00, c = 0xAA0000;
  auto rgb = [](Rgb x) {
    return std::to_string(x >> 16) + ";" + std::to_string((x >> 8) & 0xFF) + ";" +
           std::to_string(x & 0xFF);
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int, TermCell>> changes;  // cell index, new cell
    bool cursor;
    std::string out;
  };
  // Drawn all alike in a over b: those are the colours in effect.
  const Case cases[] = {
      {"a new upper colour",
       {{3, {0xDF, c, b}}},
       false,
       "\x1b[1;4H\x1b[38;2;" + rgb(c) + "m\u2580"},
      {"two on a row share the colour and a step forward",
       {{1, {0xDF, c, b}}, {4, {0xDF, c, b}}},
       false,
       "\x1b[1;2H\x1b[38;2;" + rgb(c) + "m\u2580\x1b[2C\u2580"},
      {"the next cell needs no move, the one after only a new lower colour",
       {{8, {0xDF, c, b}}, {9, {0xDF, c, a}}},
       false,
       "\x1b[2H\x1b[38;2;" + rgb(c) + "m\u2580\x1b[48;2;" + rgb(a) + "m\u2580"},
      {"swapped halves: a lower half block", {{2, {0xDF, b, a}}}, false, "\x1b[1;3H\u2584"},
      {"both halves in the background: a blank", {{8, {0xDF, b, b}}}, false, "\x1b[2H "},
      {"both in the foreground: a full block", {{13, {0xDF, a, a}}}, false, "\x1b[2;6H\u2588"},
      {"both in a new colour: a blank in it",
       {{13, {0xDF, c, c}}},
       false,
       "\x1b[2;6H\x1b[48;2;" + rgb(c) + "m "},
      {"no blank ends a row",
       {{15, {0xDF, b, b}}},
       false,
       "\x1b[2;8H\x1b[38;2;" + rgb(b) + "m\u2588"},
      {"with the cursor, the glyph as given",
       {{2, {0xDF, b, a}}},
       true,
       "\x1b[1;3H\x1b[38;2;" + rgb(b) + ";48;2;" + rgb(a) + "m\u2580\x1b[H\x1b[?25h"},
  };
  // The first paint leaves a as foreground and b as background, and its output is thrown away; the
  // second is what counts. Rows are 8 cells wide, so cell 13 is row 1, column 5, sent as 2;6. In
  // the case with a step forward, drawing cell 1 leaves the cursor on column 2, and two steps
  // reach cell 4. Cell 15 ends a row, so its equal halves cost a colour change where cell 8 takes
  // a blank.
  for (const Case& k : cases) {
    TermFrame f;
    f.cols = 8;
    f.rows = 2;
    f.cells.assign(16, TermCell{0xDF, a, b});
    TerminalPainter painter;
    std::string out;
    painter.Paint(f, out);
    for (const auto& [at, cell] : k.changes) f.cells[size_t(at)] = cell;
    f.cursor_shown = k.cursor;
    out.clear();
    painter.Paint(f, out);
    EXPECT_EQ(out, k.out) << k.what;
  }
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
  // Invalidate makes the painter forget what the terminal shows, so an unchanged title is sent
  // again too.
  painter.Invalidate();
  painter.Paint(f, out);
  EXPECT_NE(out.find("\x1b]0;qvmod\x07"), std::string::npos);
}

}  // namespace
}  // namespace host
