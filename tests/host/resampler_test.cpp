#include "host/audio/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace host {
namespace {

constexpr double kCardHz = 617400.0 / 32;  // the card at 32 voices
constexpr double kAmplitude = 16000;
constexpr double kFull = 32768;  // of the float output
constexpr size_t kSettle = 128;  // input frames of the filter's start from silence

double Db(double ratio) { return 20 * std::log10(ratio); }

// A tone on the left, the same tone shifted a quarter turn and halved on the right, at
// input frames made at `hz` from `seconds` on.
void AddTone(std::vector<int16_t>& lr, double hz, double tone_hz, size_t frames,
             double seconds = 0) {
  for (size_t i = 0; i < frames; ++i) {
    double phase = 2 * std::numbers::pi * tone_hz * (seconds + double(i) / hz);
    lr.push_back(int16_t(std::lround(kAmplitude * std::sin(phase))));
    lr.push_back(int16_t(std::lround(kAmplitude / 2 * std::cos(phase))));
  }
}

std::vector<float> Resample(double in_hz, double out_hz, const std::vector<int16_t>& lr) {
  Resampler resampler(out_hz / in_hz);
  std::vector<float> out;
  resampler.Process(lr.data(), lr.size() / 2, out);
  return out;
}

// The largest difference of either channel from the ideal tone, relative to its amplitude,
// once the filter has settled.
double WorstErrorDb(const std::vector<float>& out, double out_hz, double tone_hz, size_t skip) {
  double worst = 0;
  for (size_t n = skip; n < out.size() / 2; ++n) {
    double phase = 2 * std::numbers::pi * tone_hz * double(n) / out_hz;
    worst =
        std::max(worst, std::abs(out[2 * n] * kFull - kAmplitude * std::sin(phase)) / kAmplitude);
    worst = std::max(worst, std::abs(out[2 * n + 1] * kFull - kAmplitude / 2 * std::cos(phase)) /
                                (kAmplitude / 2));
  }
  return Db(worst);
}

// The left channel's component at `hz` relative to the input's amplitude, through a Hann window.
double LevelDb(const std::vector<float>& out, double out_hz, double hz, size_t skip) {
  size_t n = out.size() / 2 - skip;
  double re = 0, im = 0, weight = 0;
  for (size_t i = 0; i < n; ++i) {
    double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n));
    double phase = 2 * std::numbers::pi * hz * double(i) / out_hz;
    re += w * out[2 * (skip + i)] * std::cos(phase);
    im += w * out[2 * (skip + i)] * std::sin(phase);
    weight += w;
  }
  return Db(2 * std::hypot(re, im) / weight * kFull / kAmplitude);
}

struct Tone {
  double in_hz, out_hz, tone_hz;
};

class ResamplerTone : public ::testing::TestWithParam<Tone> {};

// Output frame n is the tone at n output periods, on both channels.
TEST_P(ResamplerTone, MatchesTheIdealToneWithin60Db) {
  Tone t = GetParam();
  std::vector<int16_t> lr;
  AddTone(lr, t.in_hz, t.tone_hz, size_t(t.in_hz / 4));
  std::vector<float> out = Resample(t.in_hz, t.out_hz, lr);
  EXPECT_NEAR(double(out.size() / 2), t.out_hz / 4, t.out_hz / t.in_hz * kSettle);
  EXPECT_LT(WorstErrorDb(out, t.out_hz, t.tone_hz, size_t(kSettle * t.out_hz / t.in_hz)), -60);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerTone,
                         ::testing::Values(Tone{kCardHz, 48000, 1000}, Tone{kCardHz, 44100, 1000},
                                           Tone{44100, 48000, 1000}, Tone{44100, 22050, 5000},
                                           Tone{kCardHz, 8000, 1000}));

struct Leak {
  double in_hz, out_hz, tone_hz, probe_hz, min_db, max_db;
};
constexpr double kAny = -200;  // but not silence

class ResamplerSpectrum : public ::testing::TestWithParam<Leak> {};

// What the tone leaves at the probed frequency: kept near the input's Nyquist frequency,
// while images above it and aliases of what the output cannot hold stay in the stopband.
TEST_P(ResamplerSpectrum, LevelAtTheProbe) {
  Leak l = GetParam();
  std::vector<int16_t> lr;
  AddTone(lr, l.in_hz, l.tone_hz, size_t(l.in_hz / 2));
  double level = LevelDb(Resample(l.in_hz, l.out_hz, lr), l.out_hz, l.probe_hz,
                         size_t(kSettle * l.out_hz / l.in_hz));
  EXPECT_GE(level, l.min_db);
  EXPECT_LE(level, l.max_db);
}

INSTANTIATE_TEST_SUITE_P(Bands, ResamplerSpectrum,
                         ::testing::Values(Leak{kCardHz, 48000, 9000, 9000, -10, 0},
                                           Leak{kCardHz, 48000, 9000, kCardHz - 9000, kAny, -60},
                                           Leak{kCardHz, 48000, 1000, kCardHz - 1000, kAny, -60},
                                           Leak{44100, 22050, 15000, 22050 - 15000, kAny, -60}));

// Silence before the input is a step into the constant; past it, every tap's weight sums to
// one. Down to rates where an output frame lies further ahead than the frames kept.
TEST(Resampler, ConstantInputStaysExactlyConstant) {
  std::vector<int16_t> lr;
  for (int i = 0; i < 1000; ++i) lr.insert(lr.end(), {12345, -32768});
  for (double out_hz : {192000.0, 48000.0, 22050.0, 4000.0, 100.0}) {
    SCOPED_TRACE(out_hz);
    Resampler resampler(out_hz / 44100);
    std::vector<float> out;
    for (int call = 0; call < 44; ++call) resampler.Process(lr.data(), 1000, out);
    size_t skip = size_t(std::ceil(kSettle * out_hz / 44100)) + 1;
    ASSERT_GT(out.size() / 2, skip + 10);
    for (size_t n = skip; n < out.size() / 2; ++n) {
      ASSERT_NEAR(out[2 * n], 12345 / kFull, 1e-6) << n;
      ASSERT_NEAR(out[2 * n + 1], -1.0, 1e-6) << n;
    }
  }
}

// The same frames and the same change of ratio give the same output however they arrive.
TEST(Resampler, OutputDoesNotDependOnHowTheInputIsSplit) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  constexpr size_t kFrames = 6000, kChange = 2500;
  std::vector<int16_t> lr(2 * kFrames);
  for (int16_t& s : lr) s = int16_t(sample(random));
  auto run = [&](size_t piece) {
    Resampler resampler(48000 / kCardHz);
    std::vector<float> out;
    for (size_t at = 0; at < kFrames;) {
      if (at == kChange) resampler.SetRatio(16000 / 44100.0);
      size_t n = std::min(piece, (at < kChange ? kChange : kFrames) - at);
      resampler.Process(&lr[2 * at], n, out);
      at += n;
    }
    return out;
  };
  std::vector<float> whole = run(kFrames);
  ASSERT_GT(whole.size(), 2 * kChange);
  for (size_t piece : {1, 17, 1000}) EXPECT_EQ(run(piece), whole) << piece;
}

// At the input's end the frames still waiting for later taps come out as silence after it
// would bring them, and none past the end; also across a change the filter has not reached.
TEST(Resampler, DrainGivesTheFramesUpToTheEndAsSilenceWould) {
  constexpr size_t kFrames = 3000;
  const struct {
    double first, then;
    size_t change;  // input frame of the new ratio
  } cases[] = {{48000 / kCardHz, 48000 / kCardHz, kFrames},
               {16000 / 44100.0, 16000 / 44100.0, kFrames},
               {48000 / kCardHz, 44100 / kCardHz, kFrames - 5}};
  std::mt19937 random(11);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<int16_t> lr(2 * kFrames);
  for (int16_t& s : lr) s = int16_t(sample(random));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    auto run = [&](bool drain) {
      Resampler resampler(c.first);
      std::vector<float> out;
      resampler.Process(lr.data(), c.change, out);
      resampler.SetRatio(c.then);
      resampler.Process(&lr[2 * c.change], kFrames - c.change, out);
      if (drain) {
        resampler.Drain(out);
      } else {
        const std::vector<int16_t> silence(2 * 1000, 0);
        resampler.Process(silence.data(), 1000, out);
      }
      return out;
    };
    std::vector<float> drained = run(true), fed = run(false);
    EXPECT_NEAR(double(drained.size() / 2),
                double(c.change) * c.first + double(kFrames - c.change) * c.then, 1.0);
    ASSERT_LT(drained.size(), fed.size());
    EXPECT_EQ(drained, std::vector<float>(fed.begin(), fed.begin() + ptrdiff_t(drained.size())));
  }
}

struct Change {
  double first_hz, then_hz, out_hz;
};

class ResamplerChange : public ::testing::TestWithParam<Change> {};

// When the card's rate changes, the tone goes on at the new rate with no jump in time.
TEST_P(ResamplerChange, ToneGoesOnAcrossTheChange) {
  Change c = GetParam();
  constexpr double kTone = 1000, kFirstSeconds = 0.1;
  size_t first = size_t(c.first_hz * kFirstSeconds);
  std::vector<int16_t> before, after;
  AddTone(before, c.first_hz, kTone, first);
  AddTone(after, c.then_hz, kTone, size_t(c.then_hz * 0.1), double(first) / c.first_hz);
  Resampler resampler(c.out_hz / c.first_hz);
  std::vector<float> out;
  resampler.Process(before.data(), first, out);
  resampler.SetRatio(c.out_hz / c.then_hz);
  resampler.Process(after.data(), after.size() / 2, out);
  ASSERT_GT(out.size() / 2, size_t(c.out_hz * 0.15));
  EXPECT_LT(WorstErrorDb(out, c.out_hz, kTone, size_t(kSettle * c.out_hz / c.first_hz)), -30);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerChange,
                         ::testing::Values(Change{kCardHz, 44100, 48000},
                                           Change{44100, kCardHz, 48000},
                                           Change{kCardHz, 44100, 16000}));

}  // namespace
}  // namespace host
