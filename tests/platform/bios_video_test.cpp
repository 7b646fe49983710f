#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/bios/bios_text.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/core/ports.h"
#include "platform/devices/vga.h"

namespace pc {
namespace {

Regs Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  Intr(0x10, r);
  return r;
}

void SetCursor(int col, int row) { Video(0x0200, 0, 0, uint16_t(row << 8 | col)); }

uint16_t Cell(int col, int row) { return PeekW(FarPtr{uint16_t((row * 80 + col) * 2), kTextSeg}); }

std::string RowText(int row, int from, int count) {
  std::string s;
  for (int c = from; c < from + count; ++c) s += char(Cell(c, row) & 0xFF);
  return s;
}

void Teletype(std::string_view s) {
  for (char ch : s) Video(uint16_t(0x0E00 | uint8_t(ch)));
}

class BiosVideo : public ::testing::Test {
 protected:
  void SetUp() override { Boot(MachineSettings{}); }
};

TEST_F(BiosVideo, TeletypeHandlesControlCharactersAndWraps) {
  Teletype("AB\rC\nD\bE\a");
  EXPECT_EQ(RowText(0, 0, 2), "CB");
  EXPECT_EQ(RowText(1, 0, 3), " E ");
  Regs r = Video(0x0300);
  EXPECT_EQ(r.dx, 0x0102);  // row 1, column 2: the bell moved nothing

  SetCursor(79, 3);
  Teletype("XY");
  EXPECT_EQ(Cell(79, 3) & 0xFF, 'X');
  EXPECT_EQ(Cell(0, 4) & 0xFF, 'Y');
  EXPECT_EQ(Video(0x0300).dx, 0x0401);
  SetCursor(0, 5);
  Teletype("\b");
  EXPECT_EQ(Video(0x0300).dx, 0x0500);  // backspace stops at column 0
}

TEST_F(BiosVideo, TeletypeOnTheLastRowScrollsInTheAttributeUnderTheCursor) {
  Video(0x0941, 0x001E, 1);  // 'A' at 0,0
  SetCursor(0, 1);
  Video(0x0942, 0x001E, 1);  // 'B' at 0,1
  SetCursor(5, 24);
  Video(0x0920, 0x0017, 1);  // attribute 17h under the cursor
  Teletype("\n");
  EXPECT_EQ(Cell(0, 0), 0x1E42);   // row 1 moved up
  EXPECT_EQ(Cell(5, 23), 0x1720);  // the old bottom row moved up
  EXPECT_EQ(Cell(0, 24), 0x1720);  // the new bottom row
  EXPECT_EQ(Video(0x0300).dx, 0x1805);

  SetCursor(79, 24);
  Teletype("Z");
  EXPECT_EQ(Cell(79, 23) & 0xFF, 'Z');
  EXPECT_EQ(Video(0x0300).dx, 0x1800);
}

TEST_F(BiosVideo, WriteCharacterRepeatsWithoutMovingTheCursor) {
  SetCursor(78, 2);
  Video(0x092A, 0x004F, 3);
  EXPECT_EQ(Cell(77, 2), 0x0720);
  EXPECT_EQ(Cell(78, 2), 0x4F2A);
  EXPECT_EQ(Cell(79, 2), 0x4F2A);
  EXPECT_EQ(Cell(0, 3), 0x4F2A);
  EXPECT_EQ(Cell(1, 3), 0x0720);
  EXPECT_EQ(Video(0x0300).dx, 0x024E);
  EXPECT_EQ(Video(0x0800).ax, 0x4F2A);  // read back at the cursor

  // The screen clear the program makes: 2000 blanks from the top left.
  SetCursor(0, 0);
  Video(0x0920, 0x0007, 2000);
  EXPECT_EQ(Cell(0, 3), 0x0720);
  EXPECT_EQ(Cell(79, 24), 0x0720);
}

TEST_F(BiosVideo, ScrollMovesOnlyTheWindow) {
  for (int row = 0; row < 25; ++row) {
    SetCursor(0, row);
    Video(uint16_t(0x0900 | ('a' + row)), 0x0007, 80);
  }
  struct Case {
    uint16_t ax;
    char row2, row3, row4;
  } cases[] = {
      {0x0601, 'd', 'e', ' '},  // up one
      {0x0701, ' ', 'c', 'd'},  // down one
      {0x0600, ' ', ' ', ' '},  // AL = 0 clears
      {0x0605, ' ', ' ', ' '},  // more lines than the window clears
  };
  for (const Case& c : cases) {
    for (int row = 2; row <= 4; ++row) {
      SetCursor(0, row);
      Video(uint16_t(0x0900 | ('a' + row)), 0x0007, 80);
    }
    Video(c.ax, 0x1F00, 0x020A, 0x0414);  // rows 2-4, columns 10-20, blanks in 1Fh
    SCOPED_TRACE(c.ax);
    EXPECT_EQ(Cell(10, 2) & 0xFF, c.row2);
    EXPECT_EQ(Cell(20, 3) & 0xFF, c.row3);
    EXPECT_EQ(Cell(15, 4) & 0xFF, c.row4);
    EXPECT_EQ(Cell(9, 2), 0x0700 | 'c');   // left of the window
    EXPECT_EQ(Cell(21, 4), 0x0700 | 'e');  // right of it
    EXPECT_EQ(Cell(10, 1), 0x0700 | 'b');  // above
    EXPECT_EQ(Cell(10, 5), 0x0700 | 'f');  // below
  }
  EXPECT_EQ(Cell(15, 4), 0x1F20);
}

// Runs of every length class the cell writer takes: short ones, whole blocks of eight,
// and a last block that overlaps the one before.
TEST_F(BiosVideo, PutCharsWritesTheCharactersAndKeepsEveryAttribute) {
  const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 24u, 26u}) {
    for (int i = 0; i < 40; ++i) PokeW(TextCell(i, 3), uint16_t((0x10 + i) << 8 | '.'));
    PutChars(TextCell(2, 3), std::string_view(text).substr(0, n));
    for (int i = 0; i < 40; ++i) {
      const size_t k = size_t(i - 2);
      const char expected = i >= 2 && k < n ? text[k] : '.';
      EXPECT_EQ(PeekB(TextCell(i, 3)), uint8_t(expected)) << n << " " << i;
      EXPECT_EQ(PeekB(TextCell(i, 3) + 1), 0x10 + i) << n << " " << i;
    }
  }
}

TEST_F(BiosVideo, CursorShapeHidesAndShowsTheCursor) {
  EXPECT_TRUE(TheVga().CursorShown());
  Video(0x0100, 0, 0x200F);
  EXPECT_FALSE(TheVga().CursorShown());
  EXPECT_EQ(Video(0x0300).cx, 0x200F);
  Video(0x0100, 0, 0x0D0E);
  EXPECT_TRUE(TheVga().CursorShown());
  SetCursor(12, 7);
  EXPECT_EQ(TheVga().CursorCol(), 12);
  EXPECT_EQ(TheVga().CursorRow(), 7);
}

TEST_F(BiosVideo, FunctionalityQueryAnswersOnlyWithAVga) {
  for (bool vga : {true, false}) {
    MachineSettings s;
    s.vga = vga;
    Boot(s);
    FarPtr buf = StaticData(64);
    std::memset(Ptr(buf), 0xEE, 64);
    Regs r;
    r.ax = 0x1B00;
    r.es = buf.seg;
    r.di = buf.off;
    Intr(0x10, r);
    SCOPED_TRACE(vga);
    EXPECT_EQ(r.al, vga ? 0x1B : 0x00);
    if (vga) {
      EXPECT_EQ(Ptr(buf)[0x04], 0x03);   // mode
      EXPECT_EQ(PeekW(buf + 0x05), 80);  // columns
      EXPECT_EQ(Ptr(buf)[0x22], 25);     // rows
      EXPECT_EQ(Ptr(buf)[0x25], 0x08);   // VGA, colour display
      FarPtr table = At<FarPtr>(buf);
      EXPECT_EQ(Ptr(table)[0] & 0x08, 0x08);  // mode 3 supported
    } else {
      EXPECT_EQ(Ptr(buf)[0x04], 0xEE);  // the buffer is left alone
    }
  }
}

TEST_F(BiosVideo, ModeSetClearsTheScreenAndLoadsTheDefaultPalette) {
  Video(0x0958, 0x001F, 100);
  OutB(0x3C8, 7);
  OutB(0x3C9, 1);
  OutB(0x3C9, 2);
  OutB(0x3C9, 3);
  std::memset(Ptr(FarPtr{0, kVgaGraphicsSeg}), 9, 64000);
  Video(0x0093);  // bit 7: the memory stays
  EXPECT_EQ(TheVga().Pixels()[63999], 9);
  Video(0x0013);
  EXPECT_EQ(Video(0x0F00).al, 0x13);
  EXPECT_EQ(TheVga().Mode(), 0x13);
  EXPECT_EQ(TheVga().Pixels()[63999], 0);
  const auto& dac = TheVga().Dac();
  EXPECT_EQ(dac[7], (DacEntry{0x2A, 0x2A, 0x2A}));
  EXPECT_EQ(dac[15], (DacEntry{0x3F, 0x3F, 0x3F}));
  EXPECT_EQ(dac[31], (DacEntry{0x3F, 0x3F, 0x3F}));  // the grey ramp ends in white
  EXPECT_EQ(dac[32], (DacEntry{0x00, 0x00, 0x3F}));
  EXPECT_EQ(dac[40], (DacEntry{0x3F, 0x00, 0x00}));
  EXPECT_EQ(dac[48], (DacEntry{0x00, 0x3F, 0x00}));
  EXPECT_EQ(dac[247], (DacEntry{0x0B, 0x0C, 0x10}));  // the last of the dark, pale ring
  EXPECT_EQ(dac[248], (DacEntry{}));

  Video(0x0003);
  Regs r = Video(0x0F00);
  EXPECT_EQ(r.al, 0x03);
  EXPECT_EQ(r.ah, 80);
  EXPECT_EQ(Cell(0, 0), 0x0720);
  EXPECT_EQ(TheVga().TextColour(6), (DacEntry{0x2A, 0x15, 0x00}));  // brown
  EXPECT_EQ(TheVga().TextColour(8), (DacEntry{0x15, 0x15, 0x15}));
  EXPECT_EQ(TheVga().TextColour(14), (DacEntry{0x3F, 0x3F, 0x15}));
}

}  // namespace
}  // namespace pc
