// The demo song as the tool builds it, before it becomes a MOD file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdemo {

constexpr int kChannels = 4;
constexpr int kRows = 64;

// The Amiga periods of the notes C-0 to B-4, index 1 to 60; the player plays only these.
constexpr std::array<uint16_t, 61> kPeriods = {
    0,   1712, 1616, 1525, 1440, 1357, 1281, 1209, 1141, 1077, 1017, 961, 907, 856, 808, 762,
    720, 678,  640,  604,  570,  538,  508,  480,  453,  428,  404,  381, 360, 339, 320, 302,
    285, 269,  254,  240,  226,  214,  202,  190,  180,  170,  160,  151, 143, 135, 127, 120,
    113, 107,  101,  95,   90,   85,   80,   76,   71,   67,   64,   60,  57};

// The rate at which a sample plays at table note i, in samples per second.
double NoteRate(int index);

// 8-bit signed sample data as it lies in card memory; the file adds two leading bytes
// that the player drops.
struct Sample {
  std::string name;
  std::vector<int8_t> data;
  int loop_start = 0;   // bytes, even
  int loop_length = 0;  // bytes, even; 0 for a one-shot sample
  uint8_t volume = 64;
};

struct Cell {
  uint8_t sample = 0;  // 1..31, 0 = none
  uint8_t note = 0;    // table index 1..60, 0 = none
  uint8_t effect = 0;
  uint8_t param = 0;
};

using Pattern = std::array<std::array<Cell, kChannels>, kRows>;

struct Song {
  std::string title;
  std::vector<Sample> samples;
  std::vector<Pattern> patterns;
  std::vector<uint8_t> orders;
  uint8_t restart = 127;  // 127: the song ends after its last position
};

}  // namespace mkdemo
