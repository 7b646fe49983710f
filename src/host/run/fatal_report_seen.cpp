#include "host/run/fatal_report_seen.h"

namespace host {

namespace {

constexpr size_t kColumns = 80, kRows = 25;

std::string RowOf(const std::string& screen, size_t row) {
  std::string text = screen.substr(row * kColumns, kColumns);
  return text.erase(text.find_last_not_of(' ') + 1);
}

}  // namespace

std::optional<std::string> FatalReportSeen(const std::vector<uint16_t>& cells) {
  if (cells.size() < kColumns * kRows) return std::nullopt;
  std::string screen;
  for (size_t i = 0; i < kColumns * kRows; ++i) screen += char(cells[i] & 0xFF);
  // The report's first line may begin after "Loading MOD..." and wrap; its number and
  // message each begin a row of their own.
  const size_t at = screen.rfind("The following error occured in unit ");
  if (at == std::string::npos) return std::nullopt;
  for (size_t row = at / kColumns + 1; row + 1 < kRows; ++row) {
    const std::string number = RowOf(screen, row);
    if (number.rfind("Error #", 0) != 0) continue;
    const std::string message = RowOf(screen, row + 1);
    return message.empty() ? number : number + " " + message;
  }
  return std::nullopt;
}

}  // namespace host
