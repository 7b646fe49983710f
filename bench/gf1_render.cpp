// Rendering speed of the software GF1: 8 sounding voices and 24 silent ones at 32 active
// voices. The counter x_realtime is seconds of card output made per second of host time.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/machine.h"
#include "platform/core/ports.h"
#include "platform/devices/gf1/gf1.h"

namespace {

// Programs the card through its I/O ports and times its mixing. Port helpers load a sine into card
// memory and set up the voices. The timed loop then advances the machine's clock and renders up to
// it into a sink that keeps only a sum.
constexpr uint16_t P = 0x220;

void Reg8(uint8_t reg, uint8_t v) {
  pc::OutB(P + 0x103, reg);
  pc::OutB(P + 0x105, v);
}
void Reg16(uint8_t reg, uint16_t v) {
  pc::OutB(P + 0x103, reg);
  pc::OutW(P + 0x104, v);
}
// Splits a sample address over a register pair: the upper bits, then the low seven at the top of
// the next register. 0x10064 gives 0x0200 and 0xC800.
void Address(uint8_t high_reg, uint32_t a) {
  Reg16(high_reg, uint16_t(a >> 7));
  Reg16(uint8_t(high_reg + 1), uint16_t((a & 0x7F) << 9));
}

struct DropSink : pc::Gf1Sink {
  int64_t sum = 0;
  uint32_t own = 0;  // voices whose own frames are taken too
  void TakeFrames(const int16_t* lr, size_t frames, unsigned) override {
    sum += lr[2 * frames - 1];
  }
  uint32_t OwnVoices() const override { return own; }
  void TakeVoiceFrames(unsigned, const int16_t* lr, size_t frames, unsigned) override {
    sum += lr[2 * frames - 1];
  }
};

// state.range(0): the sounding voices are also taken each on its own, as for stems.
void BM_Render8Of32Voices(benchmark::State& state) {
  pc::Boot(pc::MachineSettings{});
  DropSink sink;
  sink.own = state.range(0) ? 0xFF : 0;
  pc::TheGf1()->SetSink(&sink);
  Reg8(0x4C, 0x07);
  Reg8(0x0E, 0xDF);
  pc::OutB(P, 0x08);
  constexpr uint32_t kSample = 0x10000, kLength = 20000;
  for (uint32_t i = 0; i < kLength; ++i) {
    Reg16(0x43, uint16_t(kSample + i));
    Reg8(0x44, uint8_t((kSample + i) >> 16));
    pc::OutB(P + 0x107, uint8_t(std::lround(90 * std::sin(i * 0.07))));
  }
  for (uint8_t v = 0; v < 32; ++v) {
    pc::OutB(P + 0x102, v);
    bool sounding = v < 8;
    Reg16(0x09, sounding ? 0xE800 : 0x0000);
    Reg8(0x0C, uint8_t(v * 2 % 16));
    Address(0x02, kSample + 100 * v);
    Address(0x04, kSample + kLength - 1);
    Address(0x0A, kSample + 100 * v);
    Reg16(0x01, uint16_t(0x0300 + 0x55 * v));
    Reg8(0x00, sounding ? 0x08 : 0x03);
  }
  for (auto _ : state) {
    pc::WaitUntil(pc::Now() + pc::Seconds(1));
    pc::TheGf1()->RenderToNow();
  }
  benchmark::DoNotOptimize(sink.sum);
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  pc::TheGf1()->SetSink(nullptr);
}
BENCHMARK(BM_Render8Of32Voices)
    ->ArgName("own_voices")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
