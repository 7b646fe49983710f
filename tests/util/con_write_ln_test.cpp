/*
 * Tests ConWriteLn by placing the cursor through the BIOS, writing lines and reading characters,
 * attributes and cursor back from the screen. The cases cover an empty line, wrapping at column 80
 * and scrolling at the bottom row.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "support/screen_text.h"
#include "util/console_out.h"

namespace {

// Interrupt 10h, function 02h: the column goes in DL and the row in DH, both counted from 0.
void SetCursor(int col, int row) {
  pc::Regs r;
  r.ah = 0x02;
  r.dl = uint8_t(col);
  r.dh = uint8_t(row);
  pc::Intr(0x10, r);
}

class ConWriteLnTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::Boot(pc::MachineSettings{}); }
};

TEST_F(ConWriteLnTest, AnEmptyLineMovesToTheNextRow) {
  SetCursor(30, 4);
  ConWriteLn("", 0x0F);
  EXPECT_EQ(screen::CursorCol(), 0);
  EXPECT_EQ(screen::CursorRow(), 5);
  EXPECT_EQ(screen::Rows().size(), 0u);
}

TEST_F(ConWriteLnTest, WritesAtTheCursorAndWrapsLongLines) {
  std::string s;
  for (int i = 0; i < 100; ++i) s += char('A' + i % 26);
  SetCursor(0, 3);
  ConWriteLn(s, 0x1E);
  EXPECT_EQ(screen::RawRow(3), s.substr(0, 80));
  EXPECT_EQ(screen::Row(4), s.substr(80));
  // Only the 20 wrapped characters take the new attribute; the cell after them keeps 07h.
  EXPECT_EQ(screen::Attrs(4).substr(0, 21), std::string(20, '\x1E') + '\x07');
  EXPECT_EQ(screen::CursorCol(), 0);
  EXPECT_EQ(screen::CursorRow(), 5);

  SetCursor(75, 10);  // a line that starts mid-row continues there
  ConWriteLn("1234567", 0x0F);
  EXPECT_EQ(screen::Row(10).substr(75), "12345");
  EXPECT_EQ(screen::Row(11), "67");
  EXPECT_EQ(screen::CursorRow(), 12);
}

TEST_F(ConWriteLnTest, TheBottomRowScrollsTheScreenUp) {
  SetCursor(0, 0);
  ConWriteLn("top", 0x0F);
  SetCursor(0, 23);
  ConWriteLn("row 23", 0x4F);
  ConWriteLn("row 24", 0x4F);
  EXPECT_EQ(screen::CursorRow(), 24);
  // "row 23" ends without a scroll; the end of "row 24" moves everything up by one.
  EXPECT_EQ(screen::Row(0), "");  // "top" scrolled away
  EXPECT_EQ(screen::Row(22), "row 23");
  EXPECT_EQ(screen::Row(23), "row 24");
  EXPECT_EQ(screen::Row(24), "");
  // The row scrolled in has attribute 07h, not the 4Fh of the line just written.
  EXPECT_EQ(screen::Attrs(24), std::string(80, '\x07'));
  EXPECT_EQ(screen::CursorCol(), 0);

  SetCursor(0, 24);  // a full row on the bottom scrolls once for the wrap, once for the end
  ConWriteLn(std::string(80, 'x'), 0x0F);
  EXPECT_EQ(screen::Row(22), std::string(80, 'x'));
  // It stood on row 23 and moved up twice.
  EXPECT_EQ(screen::Row(21), "row 24");
  EXPECT_EQ(screen::CursorRow(), 24);
}

}  // namespace
