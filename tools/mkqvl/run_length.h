// The run-length codes of picture pixels: a byte other than FFh is one pixel; FFh, colour,
// count stands for count pixels of that colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mkqvl {

using Bytes = std::vector<uint8_t>;

Bytes EncodePixels(const Bytes& pixels);

}  // namespace mkqvl
