// The 4-channel "M.K." MOD file of a song, and how long the player takes to play it.
#pragma once

#include <cstdint>
#include <vector>

#include "song.h"

namespace mkdemo {

std::vector<uint8_t> ModFile(const Song& song);

// Seconds from the first row to the row that ends the song, as the player walks it: effects
// B, D and F act once per row, a row lasts Speed timer ticks of 19 / 1001.8 s. Negative
// when the song does not end by itself.
double PlayLength(const Song& song);

}  // namespace mkdemo
