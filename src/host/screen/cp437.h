// Code page 437, the PC's character set, in Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The glyph of each character code; 00h is drawn blank and so is a space.
extern const char16_t kCp437[256];

// Appends the glyph of code as UTF-8.
void AppendCp437(std::string& out, uint8_t code);

}  // namespace host
