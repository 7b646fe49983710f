// The colour text screen as the host shows and saves it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/clock.h"

namespace host {

// The 80 x 25 cells as they are in memory: character in the low byte, attribute high.
std::vector<uint16_t> ReadTextCells();

// One row's characters as UTF-8, all 80 of them.
std::string RowText(const std::vector<uint16_t>& cells, int row);

// The rows up to the last non-blank one, trailing blanks removed, as UTF-8.
std::vector<std::string> ScreenRows(const std::vector<uint16_t>& cells);

// The dump: a header line, then per row its text and a line of its 80 attributes in hex.
std::string DumpText(const std::vector<uint16_t>& cells, pc::Time at);

}  // namespace host
