/*
 * Mixes voices into 32-bit sums a block at a time, clips them to interleaved 16-bit stereo and
 * feeds a sink. Make asks the sink which voices it also wants separately; MixOwnVoices then mixes
 * one voice at a time and reports which it made, so Make can send zeros for the rest. The sink
 * gets the whole mix first, then the separate voices in rising number.
 */
#include "platform/devices/gf1/gf1_output.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/devices/gf1/gf1_mixer.h"

namespace pc {

namespace {

int16_t Clipped(int32_t sample) { return int16_t(std::clamp(sample, -32768, 32767)); }

// The sums clipped to 16 bits and interleaved left, right.
void Clip(const int32_t* left, const int32_t* right, int16_t* out, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  // The saturating pack clips as the test does, eight frames at a time.
  for (; i + 8 <= n; i += 8) {
    auto load = [](const int32_t* p) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    // Packing narrows to 16 bits with saturation, so 40000 becomes 32767; the unpacks then pair
    // left with right, frames 0 to 3 first, 4 to 7 second.
    const __m128i l = _mm_packs_epi32(load(left + i), load(left + i + 4));
    const __m128i r = _mm_packs_epi32(load(right + i), load(right + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi16(l, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 8), _mm_unpackhi_epi16(l, r));
  }
#endif
  for (; i < n; ++i) {
    out[2 * i] = Clipped(left[i]);
    out[2 * i + 1] = Clipped(right[i]);
  }
}

}  // namespace

Gf1Output::Gf1Output()
    : out_(kGf1BlockFrames * 2), left_(kGf1BlockFrames), right_(kGf1BlockFrames) {}

// n may not exceed kGf1BlockFrames, the size of the buffers. audible needs running as well, since
// the sums are cleared and refilled only when running. Without a sink the voices still move on.
void Gf1Output::Make(Gf1Voice* voices, unsigned count, unsigned active, const int8_t* memory,
                     size_t n, bool running, bool audible, Gf1Sink* sink, const uint8_t* numbers) {
  const uint32_t own = sink ? sink->OwnVoices() : 0;
  if (own != 0 && own_out_.empty()) {
    own_out_.assign(kGf1MaxVoices, std::vector<int16_t>(2 * kGf1BlockFrames));
    own_left_.resize(kGf1BlockFrames);
    own_right_.resize(kGf1BlockFrames);
  }
  uint32_t made = 0;
  if (running) {
    std::fill_n(left_.begin(), n, 0);
    std::fill_n(right_.begin(), n, 0);
    if (own == 0) {
      Gf1MixVoices(voices, count, memory, left_.data(), right_.data(), n);
    } else {
      made = MixOwnVoices(voices, count, memory, n, own, numbers);
    }
  }
  if (!sink) return;
  if (audible)
    Clip(left_.data(), right_.data(), out_.data(), n);
  else
    std::fill_n(out_.begin(), 2 * n, int16_t(0));
  sink->TakeFrames(out_.data(), n, active);
  for (unsigned v = 0; v < kGf1MaxVoices; ++v) {
    if (!(own >> v & 1)) continue;
    // A voice the mix left out, silent, made nothing.
    if (!audible || !(made >> v & 1)) std::fill_n(own_out_[v].begin(), 2 * n, 0);
    sink->TakeVoiceFrames(v, own_out_[v].data(), n, active);
  }
}

uint32_t Gf1Output::MixOwnVoices(Gf1Voice* voices, unsigned count, const int8_t* memory, size_t n,
                                 uint32_t own, const uint8_t* numbers) {
  uint32_t made = 0;
  for (unsigned i = 0; i < count; ++i) {
    // Silent voices may have been left out of the array, so index and chip number can differ: with
    // numbers {2, 5}, index 1 is voice 5.
    const unsigned number = numbers ? numbers[i] : i;
    if (number >= kGf1MaxVoices || !(own >> number & 1)) {
      Gf1MixVoices(voices + i, 1, memory, left_.data(), right_.data(), n);
      continue;
    }
    std::fill_n(own_left_.begin(), n, 0);
    std::fill_n(own_right_.begin(), n, 0);
    Gf1MixVoices(voices + i, 1, memory, own_left_.data(), own_right_.data(), n);
    std::vector<int16_t>& out = own_out_[number];
    // Whole numbers add up in any order, so the mix is the one made of all voices at once.
    for (size_t k = 0; k < n; ++k) {
      left_[k] += own_left_[k];
      right_[k] += own_right_[k];
      // Only the separate copy is clipped; the sum takes the full 32-bit value, so other voices
      // can still bring a loud one back into range.
      out[2 * k] = Clipped(own_left_[k]);
      out[2 * k + 1] = Clipped(own_right_[k]);
    }
    made |= uint32_t(1) << number;
  }
  return made;
}

}  // namespace pc
