/*
 * Puts text and modes on an emulated PC's screen and checks the frame made from it for terminals
 * of several sizes. Each test boots the machine afresh, writes to video memory or calls the video
 * BIOS, then passes a captured screen and a terminal size to ScreenFrame. What is checked is the
 * frame's size, its place in the terminal, the cursor, the title and the notice given when the
 * terminal is too small.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "host/terminal/terminal_display.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/memory.h"

namespace host {
namespace {

class ScreenFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::Boot(pc::MachineSettings{}); }
  // A cell takes two bytes, the character at the even address and its attribute after it: column
  // 37 of row 24 is at 2 * (24 * 80 + 37) = 3914. Text past column 79 would run on into the next
  // row.
  void Put(int col, int row, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      uint16_t at = uint16_t(2 * (row * 80 + col + int(i)));
      pc::PokeB(pc::FarPtr{at, 0xB800}, uint8_t(text[i]));
      pc::PokeB(pc::FarPtr{uint16_t(at + 1), 0xB800}, attr);
    }
  }
  // In the calls made here AH = 02h moves the cursor to row DH, column DL, and AH = 00h sets the
  // mode in AL.
  void Bios(uint8_t ah, uint8_t al, uint8_t dh = 0, uint8_t dl = 0) {
    pc::Regs r;
    r.ah = ah;
    r.al = al;
    r.bh = 0;
    r.dh = dh;
    r.dl = dl;
    pc::Intr(0x10, r);
  }
  // The frame's rows, blanks on the right removed, joined by one blank.
  static std::string Text(const TermFrame& f) {
    std::string s;
    for (int r = 0; r < f.rows; ++r) {
      std::string line;
      for (int c = 0; c < f.cols; ++c) line += char(f.cells[size_t(r * f.cols + c)].code);
      // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the row becomes
      // empty.
      s += (r ? " " : "") + line.substr(0, line.find_last_not_of(' ') + 1);
    }
    return s;
  }
};

TEST_F(ScreenFrameTest, TextNeedsEightyByTwentyFourAndGivesItsStatusLineToTheTitle) {
  Put(0, 0, "top", 0x07);
  Put(37, 24, "Big...", 0x4F);
  struct Case {
    int cols, rows;
    int frame_rows;  // 0: the notice
  };
  for (const Case& c : {Case{80, 25, 25}, Case{81, 26, 25}, Case{80, 24, 24}, Case{79, 24, 0},
                        Case{80, 23, 0}, Case{60, 20, 0}}) {
    TermFrame f = ScreenFrame(c.cols, c.rows, CaptureScreen(), 0);
    EXPECT_EQ(f.title, "qvmod: Big...") << c.cols << " x " << c.rows;
    if (c.frame_rows == 0) {
      EXPECT_NE(Text(f).find("at least 80 x 24"), std::string::npos);
      EXPECT_LE(f.cols, c.cols);
      EXPECT_LE(f.rows, c.rows);
      continue;
    }
    EXPECT_EQ(f.cols, 80);
    EXPECT_EQ(f.rows, c.frame_rows) << c.cols << " x " << c.rows;
    EXPECT_EQ(Text(f).substr(0, 3), "top");
  }
  Put(37, 24, "      ", 0x4F);
  EXPECT_EQ(ScreenFrame(80, 24, CaptureScreen(), 0).title, "qvmod");
}

// A larger terminal has the screen in its middle, blank around it, the cursor with it;
// the VGA views keep their proportions.
TEST_F(ScreenFrameTest, ALargerTerminalHasTheScreenInItsMiddle) {
  Put(0, 0, "top", 0x07);
  Bios(0x02, 0, 3, 5);
  TermFrame text = ScreenFrame(200, 60, CaptureScreen(), 0);
  ASSERT_EQ(text.cols, 200);
  // The margins are (200 - 80) / 2 = 60 and (60 - 25) / 2 = 17, rounded down; 17 + 25 + 17 makes
  // 59 rows, and the cursor at column 5, row 3 moves to 65, 20.
  EXPECT_EQ(text.rows, 59);
  auto at = [](const TermFrame& f, int col, int row) {
    return f.cells[size_t(row * f.cols + col)];
  };
  EXPECT_EQ(at(text, 60, 17).code, 't');
  EXPECT_EQ(at(text, 59, 17), TermCell{});
  EXPECT_EQ(at(text, 0, 0), TermCell{});
  EXPECT_EQ(text.cursor_col, 65);
  EXPECT_EQ(text.cursor_row, 20);

  Bios(0x00, 0x13);
  for (auto [cols, rows, left, top] :
       {std::tuple{200, 60, 4, 0}, std::tuple{100, 30, 0, 0}, std::tuple{400, 70, 40, 10}}) {
    TermFrame f = ScreenFrame(cols, rows, CaptureScreen(), 0);
    // The view fitted to the terminal less both margins must be the same picture; for 200 x 60
    // with 4 columns on each side that is 192 x 60.
    TermFrame fitted = ScreenFrame(cols - 2 * left, rows - 2 * top, CaptureScreen(), 0);
    EXPECT_EQ(f.cols, fitted.cols + 2 * left) << cols << " x " << rows;
    EXPECT_EQ(f.rows, fitted.rows + 2 * top) << cols << " x " << rows;
    EXPECT_EQ(at(f, left, top), fitted.cells[0]) << cols << " x " << rows;
    if (left > 0) {
      EXPECT_EQ(at(f, left - 1, top), TermCell{}) << cols << " x " << rows;
    }
  }
}

TEST_F(ScreenFrameTest, ACursorOnTheLeftOutRowIsNotShown) {
  // Rows count from 0, so row 24 is the 25th, which a frame of 24 rows leaves out.
  Bios(0x02, 0, 24, 5);
  EXPECT_FALSE(ScreenFrame(80, 24, CaptureScreen(), 0).cursor_shown);
  EXPECT_TRUE(ScreenFrame(80, 25, CaptureScreen(), 0).cursor_shown);
}

TEST_F(ScreenFrameTest, VgaViewsScaleDownToFortyByTwelve) {
  Bios(0x00, 0x13);
  for (auto [cols, rows] : {std::pair{40, 12}, std::pair{60, 20}, std::pair{80, 24}}) {
    TermFrame f = ScreenFrame(cols, rows, CaptureScreen(), 0);
    EXPECT_EQ(f.cells[size_t(f.rows / 2 * f.cols + f.cols / 2)].code, 0xDF)
        << cols << " x " << rows;  // half blocks
    EXPECT_LE(f.cols, cols);
    EXPECT_LE(f.rows, rows);
    EXPECT_TRUE(f.cols >= cols - 1 || f.rows >= rows - 1)
        << f.cols << " x " << f.rows;  // as large as fits
  }
  for (auto [cols, rows] : {std::pair{39, 12}, std::pair{40, 11}}) {
    TermFrame f = ScreenFrame(cols, rows, CaptureScreen(), 0);
    EXPECT_NE(Text(f).find("at least 40 x 12"), std::string::npos) << cols << " x " << rows;
    EXPECT_LE(f.cols, cols);
  }
}

}  // namespace
}  // namespace host
