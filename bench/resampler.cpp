// Resampling speed from the card's rate to a 48 or 44.1 kHz device, in the batches the device
// takes. The counter x_realtime is seconds of output made per second of host time.
#include "host/audio/resampler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/devices/gf1/gf1.h"

namespace {

constexpr size_t kBatch = 512;

void BM_ResampleToDevice(benchmark::State& state) {
  double card_hz = double(pc::kGf1VoiceHz) / double(state.range(0));
  double device_hz = double(state.range(1));
  size_t frames = size_t(card_hz);  // about a second
  std::vector<int16_t> lr(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    lr[2 * i] = int16_t(std::lround(12000 * std::sin(double(i) * 0.31)));
    lr[2 * i + 1] = int16_t(std::lround(9000 * std::sin(double(i) * 0.17)));
  }
  host::Resampler resampler(device_hz / card_hz);
  std::vector<float> out;
  for (auto _ : state) {
    for (size_t at = 0; at < frames; at += kBatch) {
      out.clear();
      resampler.Process(&lr[2 * at], std::min(kBatch, frames - at), out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["x_realtime"] = benchmark::Counter(
      double(state.iterations()) * double(frames) / card_hz, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResampleToDevice)
    ->ArgNames({"voices", "device_hz"})
    ->Args({32, 48000})
    ->Args({14, 48000})
    ->Args({32, 44100})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
