// How long a song plays, worked out from the MOD file alone: its path through the orders
// by the effects B, D and F at the start of each row, from its first row to its end, for
// a check on the player that shares none of its code.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace realsongs {

// The song's end with one pass through its loop: where it runs off its last position with
// restart byte 127, or where it would enter a (position, row) a second time at a pattern's
// start. Seconds from the first row, nothing when the tag is unknown.
inline std::optional<double> ScheduledSeconds(const std::vector<uint8_t>& mod) {
  constexpr double kTickSeconds = 19.0 * 1191 / 1193182;  // 19 timer interrupts
  if (mod.size() < 1084) return std::nullopt;
  const std::string tag(mod.begin() + 1080, mod.begin() + 1084);
  const int channels = tag == "6CHN"                                       ? 6
                       : tag == "8CHN"                                     ? 8
                       : (tag == "M.K." || tag == "M!K!" || tag == "FLT4") ? 4
                                                                           : 0;
  if (channels == 0) return std::nullopt;
  const int length = mod[950] > 128 ? 128 : mod[950], restart = mod[951];
  auto cell = [&](int position, int row, int channel) {
    const size_t at = 1084 +
                      (size_t(mod[952 + position]) * 64 + size_t(row)) * size_t(channels) * 4 +
                      size_t(channel) * 4;
    return at + 4 <= mod.size() ? std::pair<int, int>{mod[at + 2] & 0x0F, mod[at + 3]}
                                : std::pair<int, int>{0, 0};
  };
  std::set<std::pair<int, int>> entered = {{0, 0}};
  int position = 0, row = 0, speed = 6;
  uint64_t ticks = 0;
  while (true) {
    int jump = -1, next_row = -1;
    const int this_row = row;
    for (int c = 0; c < channels; ++c) {
      const auto [effect, param] = cell(position, this_row, c);
      if (effect == 0xB) {
        jump = param == 0xFF ? -1 : param;
        row = 63;
      } else if (effect == 0xD) {
        next_row = (param >> 4) * 10 + (param & 0x0F);
        row = 63;
      } else if (effect == 0xF) {
        speed = param;
      }
    }
    if (++row < 64) {
      ticks += uint64_t(speed < 1 ? 1 : speed);
      continue;
    }
    row = next_row >= 0 && next_row < 64 ? next_row : 0;
    int next = jump >= 0 ? jump : position + 1;
    if (next >= length) {
      if (restart == 127) break;
      next = restart < length ? restart : 0;
    }
    if (!entered.insert({next, row}).second) break;
    position = next;
    ticks += uint64_t(speed < 1 ? 1 : speed);
  }
  return double(ticks) * kTickSeconds;
}

}  // namespace realsongs
