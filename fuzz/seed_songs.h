// Small songs made with the tests' MOD writer: the seeds of the song target, and the song
// the resource library target plays.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/mod_writer.h"

namespace fuzzseeds {

// A tune on every channel with the row effects the player acts on, looping from its start.
inline testmod::Mod LoopingSong(int channels) {
  testmod::Mod m;
  m.channels = channels;
  m.tag = channels == 4 ? "M.K." : std::to_string(channels) + "CHN";
  m.song_length = 3;
  m.restart = 0;
  m.orders[0] = 0;
  m.orders[1] = 1;
  m.orders[2] = 0;
  for (int p = 0; p < 2; ++p) {
    m.AddPattern();
    for (int r = 0; r < 64; r += 2) {
      for (int c = 0; c < channels; ++c) {
        static const uint16_t kPeriods[] = {856, 678, 570, 428, 339, 285};
        m.At(p, r, c) =
            testmod::Cell{uint8_t(1 + (r / 2 + c) % 3), kPeriods[(r + c + p) % 6], 0, 0};
      }
    }
    m.At(p, 0, 0).effect = 0xF;
    m.At(p, 0, 0).param = 3;
    m.At(p, 8, 1).effect = 0xC;
    m.At(p, 8, 1).param = 32;
  }
  m.At(1, 40, 0) = testmod::Cell{0, 0, 0xD, 0x10};
  for (int s = 0; s < 3; ++s) {
    m.samples[s].name = "tone " + std::to_string(s + 1);
    m.samples[s].length = uint16_t(200 + 100 * s);
    m.samples[s].repeat_ofs = uint16_t(s == 0 ? 0 : 50);
    m.samples[s].repeat_len = uint16_t(s == 2 ? 1 : 100);
  }
  return m;
}

// The seeds of the song target, by file name.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> SongSeeds() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  for (int channels : {4, 6, 8}) {
    seeds.emplace_back("loop" + std::to_string(channels) + ".mod", LoopingSong(channels).Bytes());
  }
  testmod::Mod ends = LoopingSong(4);
  ends.restart = 127;
  ends.song_length = 128;
  ends.orders[127] = 63;  // far beyond the patterns the file holds
  ends.At(0, 4, 2) = testmod::Cell{0, 0, 0xB, 0x7F};
  seeds.emplace_back("ends.mod", ends.Bytes());
  std::vector<uint8_t> cut = LoopingSong(8).Bytes();
  cut.resize(1084 + 3000);  // inside the first pattern
  seeds.emplace_back("cut.mod", cut);
  return seeds;
}

}  // namespace fuzzseeds
