// The least a mixer of the card's kind can cost: VOICES voices of 8-bit samples, looping,
// each at a rate of its own, read with linear interpolation, scaled by a volume and a pan,
// summed in 32 bits and clipped to 16-bit stereo, at the card's 32-voice rate. No emulated
// PC, no registers, no ramps: the loop alone, as a yardstick for what qvmod spends.
// Prints the CPU microseconds it spends per second of sound.
//
//   g++ -O2 -o mix_limit bench/mix_limit.cpp && ./mix_limit VOICES [SECONDS]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr double kRate = 617400.0 / 32;
constexpr size_t kBlock = 1024;

struct Voice {
  const int8_t* sample;  // followed by a copy of its first byte, for the interpolation
  uint32_t length;       // bytes, the loop being the whole sample
  uint32_t position;     // 22.10 fixed point
  uint32_t step;
  int32_t left, right;  // gains, 1.0 = 4096
};

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void Mix(std::vector<Voice>& voices, int16_t* out, size_t n) {
  int32_t left[kBlock] = {}, right[kBlock] = {};
  for (Voice& v : voices) {
    const uint32_t end = v.length << 10;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t at = v.position >> 10, frac = v.position & 1023;
      const int32_t a = v.sample[at], b = v.sample[at + 1];
      const int32_t s = a * 1024 + (b - a) * int32_t(frac);
      left[i] += (s >> 4) * v.left >> 12;
      right[i] += (s >> 4) * v.right >> 12;
      v.position += v.step;
      if (v.position >= end) v.position -= end;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = int16_t(std::clamp(left[i], -32768, 32767));
    out[2 * i + 1] = int16_t(std::clamp(right[i], -32768, 32767));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mix_limit VOICES [SECONDS]\n");
    return 2;
  }
  const int count = std::atoi(argv[1]);
  const double seconds = argc > 2 ? std::atof(argv[2]) : 60;
  std::vector<std::vector<int8_t>> samples;
  std::vector<Voice> voices;
  uint32_t seed = 12345;
  for (int k = 0; k < count; ++k) {
    std::vector<int8_t> s(4000 + 1500 * k);
    for (int8_t& b : s) b = int8_t((seed = seed * 1103515245 + 12345) >> 24);
    s.push_back(s[0]);
    samples.push_back(std::move(s));
  }
  for (int k = 0; k < count; ++k) {
    const int32_t pan = (k & 1) ? 3000 : 1100;
    voices.push_back(Voice{samples[size_t(k)].data(), uint32_t(samples[size_t(k)].size() - 1), 0,
                           uint32_t(300 + 97 * k), 4096 - pan, pan});
  }
  const size_t frames = size_t(seconds * kRate);
  std::vector<int16_t> out(2 * kBlock);
  int64_t check = 0;
  const double start = CpuSeconds();
  for (size_t done = 0; done < frames; done += kBlock) {
    const size_t n = std::min(kBlock, frames - done);
    Mix(voices, out.data(), n);
    check += out[0] + out[2 * n - 1];
  }
  const double spent = CpuSeconds() - start;
  std::printf("%.1f\n", spent * 1e6 / seconds);
  std::fprintf(stderr, "mix_limit: %d voices, %.0f s, check %lld\n", count, seconds,
               (long long)check);
  return 0;
}
