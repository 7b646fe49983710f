/*
 * Writes through the console and reads the result straight from text memory, along with the cursor
 * position and the emulated time charged. The console and the BIOS video calls share one cursor
 * and one screen, so output from either must continue where the other stopped. Console coordinates
 * count from 1 and BIOS coordinates from 0, which is why the same place appears under two pairs of
 * numbers. The last test disturbs a line between two writes of it, to prove that skipped stores
 * never leave stale cells behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/bios/bios_text.h"
#include "platform/core/clock.h"
#include "platform/core/cost_table.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/rtl/console.h"
#include "platform/rtl/text_line.h"

namespace pc {
namespace {

// Takes console coordinates: column 46, row 12 is at offset (11 * 80 + 45) * 2 = 1850. The
// attribute is in the high byte, the character in the low one.
uint16_t Cell(int col, int row) {
  return PeekW(FarPtr{uint16_t(((row - 1) * 80 + col - 1) * 2), kTextSeg});
}

std::string Text(int col, int row, int count) {
  std::string s;
  for (int c = col; c < col + count; ++c) s += char(Cell(c, row) & 0xFF);
  return s;
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    Boot(MachineSettings{});
    con::ResetConsole();
  }
};

TEST_F(Console, WritesInTheTextAttributeAtTheCursor) {
  con::GotoXY(46, 12);
  con::TextAttr = 0x8F;
  Time start = Now();
  con::Write("Loading MOD...");
  // Each of the 14 characters has to be charged to the clock.
  EXPECT_GE(Now() - start, 14 * cost::kConsoleChar);
  EXPECT_EQ(Cell(46, 12), 0x8F4C);
  EXPECT_EQ(Text(46, 12, 14), "Loading MOD...");
  EXPECT_EQ(Cell(60, 12), 0x0720);
  EXPECT_EQ(con::WhereX(), 60);
  EXPECT_EQ(con::WhereY(), 12);
}

TEST_F(Console, OutOfRangeGotoIsIgnored) {
  con::GotoXY(5, 6);
  for (auto [col, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
    // A refused position must leave both coordinates alone, not clamp them: 81,1 keeps 5,6 rather
    // than going to 80,1.
    con::GotoXY(col, row);
    EXPECT_EQ(con::WhereX(), 5) << col << "," << row;
    EXPECT_EQ(con::WhereY(), 6) << col << "," << row;
  }
  con::GotoXY(80, 25);
  EXPECT_EQ(con::WhereX(), 80);
  EXPECT_EQ(con::WhereY(), 25);
}

TEST_F(Console, NumbersAreRightAlignedInTheirWidth) {
  struct Case {
    int32_t value;
    int width;
    const char* text;
  } cases[] = {{42, 5, "   42"}, {-5, 0, "-5"},       {123456, 3, "123456"}, {0, 1, "0"},
               {7, 2, " 7"},     {3, 9, "        3"}, {-8, 10, "        -8"}};
  for (const Case& c : cases) {
    con::GotoXY(1, 1);
    // Blanks all 12 columns compared below, as a short number would otherwise leave characters of
    // a longer one from the case before.
    con::Write("            ");
    con::GotoXY(1, 1);
    con::Write(c.value, c.width);
    // The width is a minimum: 42 in 5 gets three leading blanks, while 123456 in 3 keeps all six
    // digits.
    EXPECT_EQ(Text(1, 1, 12), (std::string(c.text) + std::string(12 - std::strlen(c.text), ' ')))
        << c.text;
  }
}

TEST_F(Console, WritingPastTheLastColumnWrapsAndPastTheLastRowScrolls) {
  con::GotoXY(79, 3);
  con::Write("ABC");
  EXPECT_EQ(Text(79, 3, 2), "AB");
  EXPECT_EQ(Text(1, 4, 1), "C");
  EXPECT_EQ(con::WhereX(), 2);
  EXPECT_EQ(con::WhereY(), 4);

  con::TextAttr = 0x1F;
  con::GotoXY(1, 2);
  con::Write("top");
  con::GotoXY(79, 25);
  con::Write("YZ");  // the last cell filled: the screen moves up at once
  EXPECT_EQ(Text(1, 1, 3), "top");
  EXPECT_EQ(Text(79, 24, 2), "YZ");
  // The row scrolled in is blank in 07h, although TextAttr is 1Fh here.
  EXPECT_EQ(Cell(1, 25), 0x0720);
  EXPECT_EQ(Cell(80, 25), 0x0720);
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 25);

  // The cursor is already on row 25, so ending the line scrolls once more and "end" is found on
  // row 24.
  con::WriteLn("end");
  EXPECT_EQ(Text(1, 24, 3), "end");
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 25);
}

TEST_F(Console, WriteLnEndsTheLineEvenWhenEmpty) {
  con::GotoXY(10, 5);
  con::WriteLn();
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 6);
  con::WriteLn("x");
  EXPECT_EQ(Text(1, 6, 1), "x");
  EXPECT_EQ(con::WhereY(), 7);
}

TEST_F(Console, BiosVideoOutputContinuesAtTheConsoleCursor) {
  con::GotoXY(46, 12);
  con::Write("Loading MOD...");
  Regs r;
  r.ah = 0x03;
  Intr(0x10, r);
  EXPECT_EQ(r.dl, 59);  // columns from 0
  EXPECT_EQ(r.dh, 11);
  r = Regs{};
  // AH=09h writes 'E' at the cursor without moving it; BIOS column 59 is console column 60.
  r.ax = 0x0945;
  r.bl = 0x0F;
  r.cx = 1;
  Intr(0x10, r);
  EXPECT_EQ(Cell(60, 12), 0x0F45);

  // And the other way round: the console writes where the BIOS left the cursor.
  r = Regs{};
  r.ah = 0x02;
  // Row 14h and column 3 from 0 are console row 21, column 4.
  r.dx = 0x1403;
  Intr(0x10, r);
  con::Write("q");
  EXPECT_EQ(Text(4, 21, 1), "q");
}

// A line written again over cells that hold it already stores nothing, so whatever else
// stores into those cells meanwhile must make it store again.
TEST_F(Console, ALineWrittenAgainIsBackOverWhateverChangedItsCells) {
  struct Case {
    const char* what;
    void (*disturb)(TextLine& line);
    std::string shown;  // the line as the second write leaves it
    uint16_t attr;
  } cases[] = {
      {"nothing", [](TextLine&) {}, "Channel 1", 0x1F},
      {"the line's text", [](TextLine& l) { l.Add("!"); }, "Channel 1!", 0x1F},
      {"the attribute", [](TextLine&) { con::TextAttr = 0x4F; }, "Channel 1", 0x4F},
      {"a plain write",
       [](TextLine&) {
         con::GotoXY(12, 7);
         con::Write("xx");
       },
       "Channel 1", 0x1F},
      {"characters alone", [](TextLine&) { PutChars(TextCell(10, 6), "zzzzzzzzz"); }, "Channel 1",
       0x1F},
      {"a cell", [](TextLine&) { PutCell(TextCell(11, 6), 0x0741); }, "Channel 1", 0x1F},
      {"BIOS teletype",
       [](TextLine&) {
         con::GotoXY(11, 7);
         Regs r;
         r.ax = 0x0E41;
         Intr(0x10, r);
       },
       "Channel 1", 0x1F},
      {"BIOS character and attribute",
       [](TextLine&) {
         con::GotoXY(11, 7);
         Regs r;
         r.ax = 0x0942;
         r.bx = 0x07;
         r.cx = 3;
         Intr(0x10, r);
       },
       "Channel 1", 0x1F},
      {"BIOS scroll",
       [](TextLine&) {
         // Scrolls the whole screen, 0,0 to row 24, column 79, so the line moves up to row 6 and
         // row 7 receives the row below it.
         Regs r;
         r.ax = 0x0601;
         r.bx = 0x0700;
         r.cx = 0x0000;
         r.dx = 0x184F;
         Intr(0x10, r);
       },
       "Channel 1", 0x1F},
      {"mode set",
       [](TextLine&) {
         Regs r;
         r.ax = 0x0003;
         Intr(0x10, r);
       },
       "Channel 1", 0x1F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextLine line;
    line.Add("Channel 1");
    // One case leaves TextAttr at 4Fh, so the attribute is set again for each.
    con::TextAttr = 0x1F;
    con::GotoXY(11, 7);
    con::Write(line);
    c.disturb(line);
    con::GotoXY(11, 7);
    const Time start = Now();
    con::Write(line);
    // The full price is due even when no cell is stored: 9 characters cost 9 times kConsoleChar in
    // the "nothing" case, and 10 once "!" is added. Skipping stores must not change the emulated
    // timing.
    EXPECT_EQ(Now() - start, c.shown.size() * cost::kConsoleChar);
    EXPECT_EQ(Text(11, 7, int(c.shown.size())), c.shown);
    // Text compares only the low bytes, so the attributes need a check of their own.
    for (int col = 11; col < 11 + int(c.shown.size()); ++col)
      EXPECT_EQ(Cell(col, 7) >> 8, c.attr) << col;
    EXPECT_EQ(con::WhereX(), 11 + int(c.shown.size()));
    EXPECT_EQ(con::WhereY(), 7);
  }
}

}  // namespace
}  // namespace pc
