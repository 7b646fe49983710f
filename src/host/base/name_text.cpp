/*
 * Lowers letters independently of the locale and tests suffixes; EndsWith itself compares case
 * exactly, so "A.WAV" lacks ".wav".
 */
#include "host/base/name_text.h"

namespace host {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace host
