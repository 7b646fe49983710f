// The program's fatal report as the final text screen shows it, for a line on standard
// error that a script can read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

// "Error #N MESSAGE" when the screen (80 x 25 cells, character in the low byte) ends with
// the report; nothing otherwise.
std::optional<std::string> FatalReportSeen(const std::vector<uint16_t>& cells);

}  // namespace host
