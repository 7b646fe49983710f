// The status line on the text screen's bottom row, and the banner that cycles on it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/cpu.h"

extern int32_t BannerTicks;  // 0..369, counted by the handler

void BannerStart();  // program-start values
// A centred text on row 25 in Attr, over a row of blanks in Attr.
void StatusLine(uint8_t Attr, std::string_view S);
// INT 1Ch: the banner's texts, one cycle every 370 BIOS ticks.
void BannerHandler(pc::Regs&);
