// Our resampler against libsoxr, from the card's rate at 32 voices (19293.75 Hz) to a 44.1
// or 48 kHz device, in the batches the device takes: CPU (x_realtime: seconds of output
// made per second of host time) and the stop band on a sweep (stopband_dB: in the worst
// block of a spectrogram, the strongest image below the sweep's own peak).
#include <benchmark/benchmark.h>
#include <soxr.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "host/audio/resampler.h"
#include "platform/devices/gf1/gf1.h"

namespace {

constexpr size_t kBatch = 512;
constexpr double kCardHz = double(pc::kGf1VoiceHz) / 32;
constexpr double kSweepTop = 0.45;  // of the card's rate: below either filter's transition

// Interleaved 16-bit stereo: a linear sweep from 20 Hz to kSweepTop of the card's rate.
std::vector<int16_t> Sweep(double seconds) {
  size_t frames = size_t(seconds * kCardHz);
  std::vector<int16_t> lr(2 * frames);
  double phase = 0;
  for (size_t i = 0; i < frames; ++i) {
    double f = 20 + (kSweepTop * kCardHz - 20) * double(i) / double(frames);
    phase += 2 * std::numbers::pi * f / kCardHz;
    lr[2 * i] = lr[2 * i + 1] = int16_t(std::lround(16000 * std::sin(phase)));
  }
  return lr;
}

struct Ours {
  explicit Ours(double device_hz) : r(device_hz / kCardHz) {}
  void Process(const int16_t* lr, size_t frames, std::vector<float>& out) {
    r.Process(lr, frames, out);
  }
  host::Resampler r;
};

struct SoxrAt {
  SoxrAt(double device_hz, unsigned long recipe) {
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t q = soxr_quality_spec(recipe, 0);
    soxr_error_t error = nullptr;
    s = soxr_create(kCardHz, device_hz, 2, &error, &io, &q, nullptr);
    ratio = device_hz / kCardHz;
  }
  ~SoxrAt() { soxr_delete(s); }
  void Process(const int16_t* lr, size_t frames, std::vector<float>& out) {
    size_t room = size_t(double(frames) * ratio) + 64;
    size_t at = out.size();
    out.resize(at + 2 * room);
    size_t done_in = 0, done_out = 0;
    soxr_process(s, lr, frames, &done_in, out.data() + at, room, &done_out);
    out.resize(at + 2 * done_out);
  }
  soxr_t s;
  double ratio;
};

std::unique_ptr<SoxrAt> MakeSoxr(double hz, unsigned long recipe) {
  return std::make_unique<SoxrAt>(hz, recipe);
}

void Fft(std::vector<std::complex<double>>& a) {
  size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> w = std::polar(1.0, -2 * std::numbers::pi / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> x = 1;
      for (size_t k = 0; k < len / 2; ++k, x *= w) {
        std::complex<double> u = a[i + k], v = a[i + k + len / 2] * x;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// Over Hann-windowed blocks of the left channel: the sweep's peak against the strongest
// component above kSweepTop + 0.1 of the card's rate (images), the worst block's figure.
double StopBandDb(const std::vector<float>& lr, double device_hz) {
  constexpr size_t kBlock = 8192;
  double worst = 1e9;
  size_t frames = lr.size() / 2;
  for (size_t at = kBlock; at + kBlock <= frames - kBlock; at += kBlock) {
    std::vector<std::complex<double>> a(kBlock);
    for (size_t i = 0; i < kBlock; ++i) {
      double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(kBlock));
      a[i] = w * lr[2 * (at + i)];
    }
    Fft(a);
    double pass = 0, stop = 0;
    for (size_t k = 1; k < kBlock / 2; ++k) {
      double f = double(k) * device_hz / kBlock;
      double p = std::norm(a[k]);
      if (f < kSweepTop * kCardHz)
        pass = std::max(pass, p);
      else if (f > (kSweepTop + 0.1) * kCardHz)
        stop = std::max(stop, p);
    }
    worst = std::min(worst, 10 * std::log10(pass / std::max(stop, 1e-30)));
  }
  return worst;
}

template <typename Make>
void Run(benchmark::State& state, Make make) {
  double device_hz = double(state.range(0));
  std::vector<int16_t> lr = Sweep(4);
  size_t frames = lr.size() / 2;
  std::vector<float> out;
  {
    auto r = make(device_hz);
    for (size_t at = 0; at < frames; at += kBatch)
      r->Process(&lr[2 * at], std::min(kBatch, frames - at), out);
  }
  state.counters["stopband_dB"] = StopBandDb(out, device_hz);
  auto r = make(device_hz);
  for (auto _ : state) {
    for (size_t at = 0; at < frames; at += kBatch) {
      out.clear();
      r->Process(&lr[2 * at], std::min(kBatch, frames - at), out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["x_realtime"] = benchmark::Counter(
      double(state.iterations()) * double(frames) / kCardHz, benchmark::Counter::kIsRate);
}

void BM_Ours(benchmark::State& state) {
  Run(state, [](double hz) { return std::make_unique<Ours>(hz); });
}
void BM_SoxrLow(benchmark::State& state) {
  Run(state, [](double hz) { return MakeSoxr(hz, SOXR_LQ); });
}
void BM_SoxrMedium(benchmark::State& state) {
  Run(state, [](double hz) { return MakeSoxr(hz, SOXR_MQ); });
}
void BM_SoxrHigh(benchmark::State& state) {
  Run(state, [](double hz) { return MakeSoxr(hz, SOXR_HQ); });
}
BENCHMARK(BM_Ours)->ArgName("device_hz")->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxrLow)->ArgName("device_hz")->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxrMedium)
    ->ArgName("device_hz")
    ->Arg(44100)
    ->Arg(48000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxrHigh)->ArgName("device_hz")->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
