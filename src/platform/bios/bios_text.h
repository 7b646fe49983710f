// Cells of the colour text screen at B800 (80 x 25, character then attribute), as the BIOS
// video service and the text console reach them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/memory.h"

namespace pc {

constexpr uint16_t kTextPageBytes = 0x1000;
constexpr uint16_t kTextMemoryBytes = 0x8000;
constexpr uint8_t kLastCol = 79;
constexpr uint8_t kLastRow = 24;

// The cell at column col, row row (from 0) of a display page.
inline FarPtr TextCell(int col, int row, uint8_t page = 0) {
  return FarPtr{uint16_t((page & 7) * kTextPageBytes + (row * 80 + col) * 2), kTextSeg};
}

// Characters into the cells from at on, which keep their attributes.
void PutChars(FarPtr at, std::string_view chars);

// Moves the window's rows up (or down) by lines, blanking the rows that open in attr;
// lines 0, or as many as the window has, blank it all.
void ScrollWindow(bool up, int lines, uint8_t attr, int top, int left, int bottom, int right, uint8_t page = 0);

}  // namespace pc
