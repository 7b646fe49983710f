// The text-console library: the cursor (columns and rows from 1), the current text
// attribute, and writing strings and numbers at the BIOS cursor, which it keeps.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc::con {

extern uint8_t TextAttr;

void GotoXY(int col, int row);
int WhereX();
int WhereY();
void Write(std::string_view s);
// A number right-aligned in width with blanks in front; a wider number takes its room.
void Write(int32_t value, int width = 0);
void WriteLn(std::string_view s = {});

void ResetConsole();  // program start: attribute 07h

}  // namespace pc::con
