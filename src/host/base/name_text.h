// Small helpers for file names, which qvmod compares without regard to ASCII case.
#pragma once

#include <string>

namespace host {

// s with A to Z made a to z; other bytes as they are.
std::string Lower(std::string s);

// Whether s is longer than tail and ends with it: a name that is only an extension has none.
bool EndsWith(const std::string& s, const std::string& tail);

}  // namespace host
