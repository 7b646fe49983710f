// Writes small MOD files for tests: 31 sample headers, orders, a tag, patterns, samples.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testmod {

struct Cell {
  uint8_t sample = 0;
  uint16_t period = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct Sample {
  std::string name;
  uint16_t length = 0;  // words
  uint8_t finetune = 0;
  uint8_t volume = 64;
  uint16_t repeat_ofs = 0;    // words
  uint16_t repeat_len = 0;    // words
  std::vector<uint8_t> data;  // 2 × length bytes; left empty, byte i holds i + sample number
};

// The four bytes of a cell as the file holds them.
inline std::vector<uint8_t> PackCell(const Cell& c) {
  // The sample number is split over two bytes: sample 31, period 57, effect Eh and parameter FFh
  // give 10h 39h FEh FFh. Period bits above the low 12 and effect bits above the low 4 are cut
  // off.
  return {uint8_t((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)), uint8_t(c.period),
          uint8_t(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)), c.param};
}

// The tag and the channel count are independent, so a test must set both to match. Set channels
// before AddPattern, which sizes the pattern by it, and leave it alone afterwards, as At
// multiplies by it.
struct Mod {
  std::string title = "test song";
  std::string tag = "M.K.";
  int channels = 4;
  Sample samples[31];
  uint8_t song_length = 1;
  uint8_t restart = 127;
  uint8_t orders[128] = {};
  std::vector<std::vector<Cell>> patterns;  // 64 × channels cells each
  std::vector<uint8_t> trailer;             // bytes after the sample data

  int AddPattern() {
    patterns.emplace_back(size_t(64 * channels));
    return int(patterns.size()) - 1;
  }
  Cell& At(int pattern, int row, int channel) {
    // Cells lie row after row: with 4 channels, row 2, channel 1 is cell 9. Neither the row nor
    // the channel is checked.
    return patterns[size_t(pattern)][size_t(row * channels + channel)];
  }

  std::vector<uint8_t> SampleBytes(int s) const {
    const Sample& smp = samples[s];
    std::vector<uint8_t> d = smp.data;
    const size_t n = size_t(smp.length) * 2;
    // Fills only what data leaves open. The value wraps at 256, so sample 0 runs 1, 2, up to 255,
    // then 0; the differing starts help a test tell samples apart.
    for (size_t i = d.size(); i < n; ++i) d.push_back(uint8_t(i + size_t(s) + 1));
    // Cuts data longer than the header declares, so that the next sample starts where a reader
    // expects it.
    d.resize(n);
    return d;
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out;
    // Words go high byte first: 1000 is written as 03h E8h.
    auto word = [&](uint16_t w) {
      out.push_back(uint8_t(w >> 8));
      out.push_back(uint8_t(w));
    };
    // Pads with zeros up to n and cuts longer text; a text of exactly n characters gets no closing
    // zero.
    auto text = [&](const std::string& s, size_t n) {
      for (size_t i = 0; i < n; ++i) out.push_back(i < s.size() ? uint8_t(s[i]) : 0);
    };
    text(title, 20);
    for (const Sample& s : samples) {
      text(s.name, 22);
      word(s.length);
      out.push_back(s.finetune);
      out.push_back(s.volume);
      word(s.repeat_ofs);
      word(s.repeat_len);
    }
    out.push_back(song_length);
    out.push_back(restart);
    out.insert(out.end(), orders, orders + 128);
    text(tag, 4);
    for (const auto& p : patterns) {
      for (const Cell& c : p) {
        auto b = PackCell(c);
        out.insert(out.end(), b.begin(), b.end());
      }
    }
    for (int s = 0; s < 31; ++s) {
      auto d = SampleBytes(s);
      out.insert(out.end(), d.begin(), d.end());
    }
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
  }
};

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace testmod
