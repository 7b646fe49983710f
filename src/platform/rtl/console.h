// The text-console library: the cursor (columns and rows from 1), the current text
// attribute, and writing strings and numbers at the BIOS cursor, which it keeps.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/bios/bios_data.h"
#include "platform/bios/bios_text.h"
#include "platform/core/clock.h"
#include "platform/core/cost_table.h"
#include "platform/rtl/text_line.h"

namespace pc::con {

extern uint8_t TextAttr;

// Inline: the play loop moves the cursor about twenty times a pass.
inline void GotoXY(int col, int row) {
  Spend(cost::kConsoleChar);
  if (col < 1 || col > kLastCol + 1 || row < 1 || row > kLastRow + 1) return;
  bda::SetCursor(uint8_t(col - 1), uint8_t(row - 1));
}
int WhereX();
int WhereY();
void Write(std::string_view s);
// A line written again where it was written before, in the same attribute, with its row
// untouched since, is already there: it costs its time, moves the cursor, stores nothing.
void Write(const TextLine& line);
// A number right-aligned in width with blanks in front; a wider number takes its room.
void Write(int32_t value, int width = 0);
void WriteLn(std::string_view s = {});

void ResetConsole();  // program start: attribute 07h

}  // namespace pc::con
