/*
 * Takes one copy of text memory and turns it into UTF-8 rows or a dump, so that several outputs
 * can show the same moment. RowText does the decoding for both forms.
 */
#include "host/screen/text_screen.h"

#include <cstdio>

#include "host/screen/cp437.h"
#include "platform/devices/vga.h"

namespace host {

std::vector<uint16_t> ReadTextCells() {
  const uint8_t* p = pc::TheVga().TextCells();
  std::vector<uint16_t> cells(pc::kTextColumns * pc::kTextRows);
  // Built by shifting, so the host's byte order does not matter: 'A' with attribute 0x07 is
  // 0x0741.
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = uint16_t(p[2 * i] | p[2 * i + 1] << 8);
  return cells;
}

std::string RowText(const std::vector<uint16_t>& cells, int row) {
  std::string text;
  for (int col = 0; col < pc::kTextColumns; ++col) {
    AppendCp437(text, uint8_t(cells[row * pc::kTextColumns + col]));
  }
  return text;
}

std::vector<std::string> ScreenRows(const std::vector<uint16_t>& cells) {
  std::vector<std::string> rows;
  for (int row = 0; row < pc::kTextRows; ++row) {
    std::string text = RowText(cells, row);
    // For an all-blank row the search gives npos, and adding 1 wraps it to 0, so the whole row is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::string DumpText(const std::vector<uint16_t>& cells, pc::Time at) {
  char line[96];
  std::snprintf(line, sizeof line, "qvmod text screen %d x %d at %.6f s\n", pc::kTextColumns,
                pc::kTextRows, pc::ToSeconds(at));
  std::string out = line;
  for (int row = 0; row < pc::kTextRows; ++row) {
    out += RowText(cells, row) + "\n";
    for (int col = 0; col < pc::kTextColumns; ++col) {
      // The shift drops the character and leaves the attribute's two digits.
      std::snprintf(line, sizeof line, "%02X", cells[row * pc::kTextColumns + col] >> 8);
      out += line;
    }
    out += "\n";
  }
  return out;
}

}  // namespace host
