/*
 * Prints attributed lines through the video BIOS on a screen of 80 columns and 25 rows, and
 * formats numbers as text. ConWriteLn reads the cursor once, then tracks column and row itself,
 * scrolling when the row passes 24.
 */
#include "util/console_out.h"

#include "platform/core/cpu.h"
#include "platform/rtl/text_line.h"

namespace {

void SetCursor(uint8_t C, uint8_t R) {
  pc::Regs r;
  r.ah = 0x02;
  r.bh = 0;
  r.dl = C;
  r.dh = R;
  pc::Intr(0x10, r);
}

// The whole screen up one line, the new bottom line blank in 07h.
void ScrollUp() {
  pc::Regs r;
  r.ax = 0x0601;
  r.bh = 0x07;
  r.cx = 0x0000;
  r.dx = 0x184F;
  pc::Intr(0x10, r);
}

}  // namespace

void ConWriteLn(std::string_view S, uint8_t Attr) {
  S = S.substr(0, 255);
  pc::Regs r;
  r.ah = 0x03;
  r.bh = 0;
  pc::Intr(0x10, r);
  uint8_t C = r.dl;
  uint8_t R = r.dh;
  for (char Ch : S) {
    pc::Regs w;
    w.ah = 0x09;
    w.al = uint8_t(Ch);
    w.bh = 0;
    w.bl = Attr;
    w.cx = 1;
    pc::Intr(0x10, w);
    // BIOS function 09h does not advance the cursor, so the position is counted here and set after
    // each character.
    ++C;
    if (C > 79) {
      C = 0;
      ++R;
      if (R > 24) {
        ScrollUp();
        R = 24;
      }
    }
    SetCursor(C, R);
  }
  ++R;
  if (R > 24) {
    ScrollUp();
    R = 24;
  }
  SetCursor(0, R);
}

std::string NumToStr(int32_t V) { return std::to_string(V); }

std::string HexWord(uint16_t W) { return HexByte(uint8_t(W >> 8)) + HexByte(uint8_t(W)); }

std::string HexByte(uint8_t B) { return {pc::kHexDigits[B >> 4], pc::kHexDigits[B & 0x0F]}; }

void Unscramble(pc::PString<255>& S) {
  // The uint8_t cast makes the shift bring in a zero bit: 0x82 becomes 0x41.
  for (size_t i = 1; i <= S.Length(); ++i) S[i] = char(uint8_t(S[i]) >> 1);
}
