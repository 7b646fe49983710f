#include "host/audio/device_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/devices/gf1/gf1.h"

namespace host {
namespace {

// Whichever filter is installed: a tone comes out at the device's rate as long and as loud
// as it went in, given in the small batches the card makes, across a change of rate; once
// drained, to the frame or two.
TEST(DeviceResampler, ATonesLengthAndLoudnessSurviveAtTheDevicesRate) {
  const struct {
    unsigned voices_before, voices_after;
    double device_hz;
  } cases[] = {{32, 32, 48000}, {32, 32, 44100}, {14, 14, 44100}, {32, 14, 48000}};
  for (const auto& c : cases) {
    double seconds = 0, due = 0;  // due: output frames of the frames given
    DeviceResampler resampler(c.device_hz * c.voices_before / pc::kGf1VoiceHz);
    std::vector<float> out;
    for (unsigned voices : {c.voices_before, c.voices_after}) {
      double card_hz = double(pc::kGf1VoiceHz) / voices;
      resampler.SetRatio(c.device_hz / card_hz);
      size_t frames = size_t(card_hz / 2);
      std::vector<int16_t> lr(2 * frames);
      for (size_t i = 0; i < frames; ++i) {
        lr[2 * i] = lr[2 * i + 1] = int16_t(
            std::lround(16384 * std::sin(2 * std::numbers::pi * 1000 * double(i) / card_hz)));
      }
      for (size_t at = 0; at < frames; at += 37)
        resampler.Process(&lr[2 * at], std::min<size_t>(37, frames - at), out);
      seconds += 0.5;
      due += double(frames) * c.device_hz / card_hz;
    }
    std::string what = std::to_string(c.voices_before) + "->" + std::to_string(c.voices_after) +
                       " voices at " + std::to_string(int(c.device_hz));
    double made = double(out.size() / 2) / c.device_hz;
    EXPECT_LE(made, seconds + 0.001) << what;
    EXPECT_GE(made, seconds - 0.060) << what << ": held back more than a filter's worth";
    std::vector<float> rest;
    resampler.Drain(rest);
    EXPECT_NEAR(double((out.size() + rest.size()) / 2), due, 2.0) << what << " once drained";
    // The middle of each half, clear of the filter's start and the change.
    for (double from : {0.1, 0.6}) {
      double sum = 0;
      size_t first = size_t(from * c.device_hz), count = size_t(0.3 * c.device_hz);
      for (size_t i = first; i < first + count; ++i) sum += double(out[2 * i]) * out[2 * i];
      EXPECT_NEAR(std::sqrt(sum / double(count)), 0.5 / std::numbers::sqrt2, 0.01)
          << what << " from " << from;
    }
  }
}

}  // namespace
}  // namespace host
