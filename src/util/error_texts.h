// The texts of the error numbers, by range.
#pragma once

#include <cstdint>
#include <string_view>

// The text of Number, "Unknown" outside the five ranges.
std::string_view ErrorText(uint16_t Number);
