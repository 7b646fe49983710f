#include "platform/devices/gf1/gf1_output.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/devices/gf1/gf1_mixer.h"

namespace pc {

namespace {

// The sums clipped to 16 bits and interleaved left, right.
void Clip(const int32_t* left, const int32_t* right, int16_t* out, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  // The saturating pack clips as the test does, eight frames at a time.
  for (; i + 8 <= n; i += 8) {
    auto load = [](const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i l = _mm_packs_epi32(load(left + i), load(left + i + 4));
    const __m128i r = _mm_packs_epi32(load(right + i), load(right + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi16(l, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 8), _mm_unpackhi_epi16(l, r));
  }
#endif
  for (; i < n; ++i) {
    out[2 * i] = int16_t(std::clamp(left[i], -32768, 32767));
    out[2 * i + 1] = int16_t(std::clamp(right[i], -32768, 32767));
  }
}

}  // namespace

Gf1Output::Gf1Output() : out_(kGf1BlockFrames * 2), left_(kGf1BlockFrames), right_(kGf1BlockFrames) {}

void Gf1Output::Make(Gf1Voice* voices, unsigned count, unsigned active, const int8_t* memory,
                     size_t n, bool running, bool audible, Gf1Sink* sink) {
  if (running) {
    std::fill_n(left_.begin(), n, 0);
    std::fill_n(right_.begin(), n, 0);
    Gf1MixVoices(voices, count, memory, left_.data(), right_.data(), n);
  }
  if (!sink) return;
  if (audible) Clip(left_.data(), right_.data(), out_.data(), n);
  else std::fill_n(out_.begin(), 2 * n, int16_t(0));
  sink->TakeFrames(out_.data(), n, active);
}

}  // namespace pc
