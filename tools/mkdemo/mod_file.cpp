/*
 * Serializes a song into MOD bytes and computes how long it plays by walking its rows without
 * producing sound. The file is laid out strictly in sequence: a 1084-byte header, 1024 bytes for
 * each pattern, then the sample data in header order. Both halves read the same Song, so a change
 * in how cells are encoded or effects are meant has to be matched in the walk.
 */
#include "mod_file.h"

#include <algorithm>

namespace mkdemo {
namespace {

void PutWord(std::vector<uint8_t>& out, unsigned w) {
  out.push_back(uint8_t(w >> 8));
  out.push_back(uint8_t(w));
}

// Cuts s at n bytes or pads it with zeros, so the field width is fixed; a text that fills the
// field has no terminator.
void PutText(std::vector<uint8_t>& out, const std::string& s, size_t n) {
  for (size_t i = 0; i < n; ++i) out.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}

}  // namespace

double NoteRate(int index) { return 7093789.2 / (2.0 * kPeriods[size_t(index)]); }

std::vector<uint8_t> ModFile(const Song& song) {
  std::vector<uint8_t> out;
  PutText(out, song.title, 20);
  for (size_t s = 0; s < 31; ++s) {
    if (s >= song.samples.size()) {
      out.insert(out.end(), 30, 0);
      continue;
    }
    const Sample& smp = song.samples[s];
    PutText(out, smp.name, 22);
    // The length is in 16-bit words and includes the two leading bytes: 100 data bytes give 102 /
    // 2 = 51.
    PutWord(out, unsigned(smp.data.size() + 2) / 2);
    out.push_back(0);  // finetune
    out.push_back(smp.volume);
    // The player drops the first two bytes of every sample, so the loop counts from the
    // card's copy, which begins two bytes into the file's.
    PutWord(out, smp.loop_length ? unsigned(smp.loop_start) / 2 : 0);
    // A length of one word marks a sample without a loop.
    PutWord(out, smp.loop_length ? unsigned(smp.loop_length) / 2 : 1);
  }
  out.push_back(uint8_t(song.orders.size()));
  out.push_back(song.restart);
  for (size_t i = 0; i < 128; ++i) out.push_back(i < song.orders.size() ? song.orders[i] : 0);
  PutText(out, "M.K.", 4);
  for (const Pattern& p : song.patterns) {
    for (const auto& row : p) {
      for (const Cell& c : row) {
        unsigned period = kPeriods[c.note];
        // The sample number is split over two bytes: sample 7 at period 428 (0x1AC) gives 01 AC
        // 7x, with the effect in x.
        out.push_back(uint8_t((c.sample & 0xF0) | (period >> 8)));
        out.push_back(uint8_t(period));
        out.push_back(uint8_t(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
        out.push_back(c.param);
      }
    }
  }
  for (const Sample& smp : song.samples) {
    out.push_back(0);
    out.push_back(0);
    for (int8_t v : smp.data) out.push_back(uint8_t(v));
  }
  return out;
}

double PlayLength(const Song& song) {
  constexpr double kTick = 19.0 / 1001.8;
  int speed = 6, row = 0, order = 0;
  double seconds = 0;
  for (long rows = 0; rows < 100000; ++rows) {
    int jump = -1, brk = -1;
    const Pattern& p = song.patterns.at(song.orders.at(size_t(order)));
    // The row's cells are bound once, so setting row to 63 inside the loop does not stop the
    // remaining channels of this row from being read; it only makes the ++row below leave the
    // pattern.
    for (const Cell& c : p[size_t(row)]) {
      if (c.effect == 0x0B) jump = c.param == 0xFF ? -1 : c.param, row = 63;
      // The target row is written as two decimal digits: 0x12 means row 12, not 18.
      if (c.effect == 0x0D) brk = (c.param >> 4) * 10 + (c.param & 0x0F), row = 63;
      if (c.effect == 0x0F) speed = c.param;
    }
    if (++row < kRows) {
      seconds += std::max(speed, 1) * kTick;
      continue;
    }
    row = brk >= 0 ? brk : 0;
    if (jump >= 0) {
      order = jump;
    } else if (++order >= int(song.orders.size())) {
      if (song.restart == 127) return seconds;  // ends in the call that processed the row
      order = song.restart;
    }
    seconds += std::max(speed, 1) * kTick;
  }
  return -1;
}

}  // namespace mkdemo
