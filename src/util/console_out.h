// Console lines and number texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/pstring.h"

// The log switch of the verbose start-up and shutdown lines: off, and nothing turns it on.
constexpr uint8_t VerboseLog = 0;

// Writes S (at most 255 characters) at the BIOS cursor in Attr and ends the line.
void ConWriteLn(std::string_view S, uint8_t Attr);

std::string NumToStr(int32_t V);
std::string HexWord(uint16_t W);
std::string HexByte(uint8_t B);
void Unscramble(pc::PString<255>& S);
