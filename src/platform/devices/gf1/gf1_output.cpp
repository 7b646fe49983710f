/*
 * Sums the voices into separate 32-bit left and right buffers and narrows them to interleaved
 * 16-bit pairs only at the end, so loud sums clip instead of wrapping.
 */
#include "platform/devices/gf1/gf1_output.h"

#include <algorithm>

#include "platform/devices/gf1/gf1_mixer.h"

namespace pc {

Gf1Output::Gf1Output() : out_(kGf1BlockFrames * 2), left_(kGf1BlockFrames), right_(kGf1BlockFrames) {}

void Gf1Output::Make(Gf1Voice* voices, unsigned count, unsigned active, const int8_t* memory,
                     size_t n, bool running, bool audible, Gf1Sink* sink) {
  if (running) {
    std::fill_n(left_.begin(), n, 0);
    std::fill_n(right_.begin(), n, 0);
    Gf1MixVoices(voices, count, memory, left_.data(), right_.data(), n);
  }
  // Without a sink the mix above has still run, so the voices advance as they would with one.
  if (!sink) return;
  for (size_t i = 0; i < n; ++i) {
    out_[2 * i] = audible ? int16_t(std::clamp(left_[i], -32768, 32767)) : 0;
    out_[2 * i + 1] = audible ? int16_t(std::clamp(right_[i], -32768, 32767)) : 0;
  }
  sink->TakeFrames(out_.data(), n, active);
}

}  // namespace pc
