// Reads the colour text screen at B800:0000 for tests: characters and attributes by row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/memory.h"

namespace screen {

constexpr int kCols = 80;
constexpr int kRows = 25;

inline uint8_t Char(int col, int row) {
  return pc::PeekB(pc::FarPtr{uint16_t((row * kCols + col) * 2), pc::kTextSeg});
}
inline uint8_t Attr(int col, int row) {
  return pc::PeekB(pc::FarPtr{uint16_t((row * kCols + col) * 2 + 1), pc::kTextSeg});
}

// The row's 80 characters as they stand, code page 437 bytes.
inline std::string RawRow(int row) {
  std::string s;
  for (int c = 0; c < kCols; ++c) s += char(Char(c, row));
  return s;
}
// The row without its trailing blanks.
inline std::string Row(int row) {
  std::string s = RawRow(row);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}
// The row's 80 attributes.
inline std::string Attrs(int row) {
  std::string s;
  for (int c = 0; c < kCols; ++c) s += char(Attr(c, row));
  return s;
}
// All rows up to the last non-blank one, without trailing blanks.
inline std::vector<std::string> Rows() {
  std::vector<std::string> rows;
  for (int r = 0; r < kRows; ++r) rows.push_back(Row(r));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// The BIOS cursor of page 0, from the BIOS data area.
inline int CursorCol() { return pc::PeekB(pc::FarPtr{0x50, pc::kBiosDataSeg}); }
inline int CursorRow() { return pc::PeekB(pc::FarPtr{0x51, pc::kBiosDataSeg}); }

}  // namespace screen
