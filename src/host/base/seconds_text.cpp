/*
 * Checks every character before strtod sees the text, so "1e5", "-1" and "inf" are refused while
 * ".5" and "5." pass; at is written only on success.
 */
#include "host/base/seconds_text.h"

#include <cstdlib>

namespace host {

bool ParseSeconds(const std::string& text, pc::Time& at) {
  size_t digits = 0, dots = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++dots;
    } else {
      return false;
    }
  }
  if (digits == 0 || dots > 1) return false;
  double s = std::strtod(text.c_str(), nullptr);
  if (s > 1e9) return false;
  at = pc::Seconds(s);
  return true;
}

}  // namespace host
