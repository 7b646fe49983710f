// Raw port access to the software GF1 card at 220h, and a sink that keeps its frames.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/ports.h"
#include "platform/devices/gf1/gf1.h"

namespace gf1test {

constexpr uint16_t P = 0x220;

inline void Reg8(uint8_t reg, uint8_t v) {
  pc::OutB(P + 0x103, reg);
  pc::OutB(P + 0x105, v);
}
inline void Reg16(uint8_t reg, uint16_t v) {
  pc::OutB(P + 0x103, reg);
  pc::OutW(P + 0x104, v);
}
inline uint8_t Read8(uint8_t reg) {
  pc::OutB(P + 0x103, reg);
  return pc::InB(P + 0x105);
}
inline uint16_t Read16(uint8_t reg) {
  pc::OutB(P + 0x103, reg);
  return pc::InW(P + 0x104);
}
inline void Poke(uint32_t a, uint8_t v) {
  Reg16(0x43, uint16_t(a));
  Reg8(0x44, uint8_t(a >> 16));
  pc::OutB(P + 0x107, v);
}
inline uint8_t Peek(uint32_t a) {
  Reg16(0x43, uint16_t(a));
  Reg8(0x44, uint8_t(a >> 16));
  return pc::InB(P + 0x107);
}
// A byte address into a register pair (high part, then low part).
inline void Address(uint8_t high_reg, uint32_t a) {
  Reg16(high_reg, uint16_t(a >> 7));
  Reg16(uint8_t(high_reg + 1), uint16_t((a & 0x7F) << 9));
}
inline void Voice(uint8_t v) { pc::OutB(P + 0x102, v); }

// Out of reset with the DAC and line out on, at the given voice count.
inline void RunChip(unsigned voices = 32) {
  Reg8(0x4C, 0x07);
  Reg8(0x0E, uint8_t(0xC0 | (voices - 1)));
  pc::OutB(P, 0x08);
}

struct Capture : pc::Gf1Sink {
  std::vector<int16_t> left, right;
  std::vector<unsigned> voices;
  void TakeFrames(const int16_t* lr, size_t frames, unsigned v) override {
    for (size_t i = 0; i < frames; ++i) {
      left.push_back(lr[2 * i]);
      right.push_back(lr[2 * i + 1]);
      voices.push_back(v);
    }
  }
  void Clear() {
    left.clear();
    right.clear();
    voices.clear();
  }
};

inline double Rms(const std::vector<int16_t>& s) {
  double sum = 0;
  for (int16_t x : s) sum += double(x) * x;
  return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

}  // namespace gf1test
