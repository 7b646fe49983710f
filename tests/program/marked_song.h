// A song for whole runs that only the keys move on, with cells that show where they are.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "support/mod_writer.h"

// A song that stays on each row for about five seconds, so that only the keys move it.
// Every cell of pattern p, channel c holds effect E with parameter p * 16 + c, so the
// window shows which pattern and channels it is drawn from.
inline testmod::Mod MarkedSong(int channels, const std::vector<uint8_t>& orders) {
  testmod::Mod m;
  m.channels = channels;
  m.tag = channels == 4 ? "M.K." : std::to_string(channels) + "CHN";
  m.song_length = uint8_t(orders.size());
  m.restart = 0;
  std::copy(orders.begin(), orders.end(), m.orders);
  const int patterns = *std::max_element(orders.begin(), orders.end()) + 1;
  for (int p = 0; p < patterns; ++p) {
    m.AddPattern();
    for (int r = 0; r < 64; ++r) {
      for (int c = 0; c < channels; ++c)
        m.At(p, r, c) = testmod::Cell{0, 0, 0xE, uint8_t(p * 16 + c)};
    }
  }
  m.At(0, 0, channels - 1) = testmod::Cell{0, 0, 0xF, 0xFF};
  m.samples[0].name = "Only";
  m.samples[0].length = 500;
  return m;
}
