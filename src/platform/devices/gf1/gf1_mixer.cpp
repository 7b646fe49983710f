#include "platform/devices/gf1/gf1_mixer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pc {

using namespace gf1;

namespace {

constexpr uint32_t kAddressMask = kGf1MaxBytes - 1;
constexpr uint32_t kOneByte = 1u << 9;
// A side's gain is volume (1/65536) × pan (1/32768) / 65536, at most 32767; a sample
// (× 512) times that gain, shifted by 18, is the sample × 64 at full volume.
constexpr int kSideShift = 16;
constexpr int kGainShift = 18;
// A gain below this adds less than half a step even at full-scale samples.
constexpr int32_t kAudibleGain = 3;
constexpr uint64_t kNoBoundary = ~uint64_t(0);
// The first position whose byte pair would run past the memory's last byte.
constexpr int64_t kLastPairPos = int64_t(kGf1MaxBytes - 1) << 9;

struct Tables {
  std::array<uint32_t, 4096> volume;
  std::array<uint32_t, 16> pan_left, pan_right;
  uint16_t quietest_audible = 0xFFFF;  // the least volume register value heard on a side
  Tables() {
    // (1 + m / 256) × 2^(e − 16) in 65536ths, rounded half up: (256 + m) × 2^(e − 8), all in
    // integers, which is what the exact product in doubles rounds to.
    for (uint32_t v = 0; v < 4096; ++v) {
      uint32_t e = v >> 8, m = v & 0xFF;
      volume[v] = e >= 8 ? (256 + m) << (e - 8) : (256 + m + (1u << (7 - e))) >> (8 - e);
    }
    for (int p = 0; p < 16; ++p) {
      pan_left[p] = uint32_t(std::lround(std::sqrt((15 - p) / 15.0) * 32768.0));
      pan_right[p] = uint32_t(std::lround(std::sqrt(p / 15.0) * 32768.0));
    }
    for (uint32_t v = 0; v < 4096 && quietest_audible == 0xFFFF; ++v) {
      if (int32_t((uint64_t(volume[v]) * pan_left[0]) >> kSideShift) >= kAudibleGain)
        quietest_audible = uint16_t(v << 4);
    }
  }
};

const Tables g_tables;

bool Down(const Gf1Voice& v) { return v.control & kDown; }

// Frames the voice can play before the one after which it passes its boundary, that one
// included; kNoBoundary when it never passes.
uint64_t FramesToBoundary(const Gf1Voice& v, uint32_t step) {
  bool rollover_only = !(v.control & kLoop) && (v.ramp_control & kRollover);
  if (!Down(v)) {
    uint64_t limit = uint64_t(v.end) + kOneByte;  // the end byte is the last one played
    if (v.position >= limit) return rollover_only ? kNoBoundary : 1;
    if (step == 0) return kNoBoundary;
    return (limit - v.position + step - 1) / step;
  }
  if (v.position < v.start) return rollover_only ? kNoBoundary : 1;
  if (step == 0) return kNoBoundary;
  return (v.position - v.start) / step + 1;
}

// The voice has just passed its end (moving up) or its start (moving down).
void PassBoundary(Gf1Voice& v, int64_t pos) {
  int64_t start = v.start, limit = int64_t(v.end) + kOneByte;
  if (v.control & kWaveIrq) v.control |= kWaveIrqPending;
  if (v.control & kLoop) {
    int64_t length = limit - start;
    if (length <= 0) {
      pos = start;
    } else if (v.control & kBidirectional) {
      // Bidirectional: turn round and reflect the overshoot.
      if (!Down(v))
        pos = std::max<int64_t>(start, int64_t(v.end) - (pos - limit));
      else
        pos = std::min<int64_t>(v.end, start + (start - pos));
      v.control ^= kDown;
    } else if (!Down(v)) {
      pos = start + (pos - limit) % length;
    } else {
      pos = limit - 1 - ((start - 1 - pos) % length);
    }
  } else if (!(v.ramp_control & kRollover)) {
    v.control |= kStopped;
    pos = Down(v) ? start : int64_t(v.end);
  }
  v.position = uint32_t(pos) & ((kGf1MaxBytes << 9) - 1);
}

void RampStep(Gf1Voice& v) {
  int step = v.ramp_rate & kRampStepBits;
  int vol = v.volume >> 4, lo = v.ramp_start << 4, hi = v.ramp_end << 4;
  bool down = v.ramp_control & kRampDown;
  vol += down ? -step : step;
  bool hit = down ? vol <= lo : vol >= hi;
  if (hit) {
    if (v.ramp_control & kRampIrq) v.ramp_control |= kRampIrqPending;
    if (!(v.ramp_control & kRampLoop)) {
      vol = down ? lo : hi;
      v.ramp_control |= kRampStopped;
    } else if (v.ramp_control & kRampBidirectional) {
      vol = down ? lo : hi;
      v.ramp_control ^= kRampDown;
    } else {
      vol = down ? hi : lo;
    }
  }
  vol = std::clamp(vol, 0, 4095);
  v.volume = uint16_t(vol << 4);
}

inline int32_t Scaled(int32_t s9, int32_t gain) {
  return (s9 * gain + (1 << (kGainShift - 1))) >> kGainShift;
}

inline int32_t Interpolated(const int8_t* memory, uint32_t pos) {
  uint32_t a = pos >> 9;
  int32_t s0 = memory[a & kAddressMask], s1 = memory[(a + 1) & kAddressMask];
  return s0 * 512 + (s1 - s0) * int32_t(pos & 511);
}

// A plain loop moving up, moved on by n frames at once: each pass of its end takes the
// position back by whole lengths into the loop, so where it ends up is the one place in
// the loop that many lengths from where the steps alone would take it. False for any other
// voice, which moves pass by pass.
bool MoveAroundLoop(Gf1Voice& v, uint32_t step, size_t n) {
  if ((v.control & (kLoop | kBidirectional | kDown)) != kLoop || step == 0) return false;
  int64_t start = v.start, limit = int64_t(v.end) + kOneByte, length = limit - start;
  if (length <= 0) return false;
  int64_t pos = int64_t(v.position) + int64_t(step) * int64_t(n);
  if (pos < limit) {
    v.position = uint32_t(pos);
    return true;
  }
  if (v.control & kWaveIrq) v.control |= kWaveIrqPending;
  v.position = uint32_t(start + (pos - start) % length);
  return true;
}

// Where a span's frames are added; without sound there is nowhere, and nothing moves on.
template <bool kSound>
struct Sides {
  int32_t* left;
  int32_t* right;
  Sides From(size_t i) const {
    if constexpr (kSound) return {left + i, right + i};
    return *this;
  }
};

// The voice at constant volume for n frames; without kSound it only moves, exactly as it
// moves while it sounds.
template <bool kSound>
void MixSpan(Gf1Voice& v, const int8_t* memory, Sides<kSound> out, size_t n) {
  int32_t* left = out.left;
  int32_t* right = out.right;
  const Tables& t = g_tables;
  uint32_t gain = t.volume[v.volume >> 4];
  int32_t gl = int32_t((uint64_t(gain) * t.pan_left[v.pan & kPanBits]) >> kSideShift);
  int32_t gr = int32_t((uint64_t(gain) * t.pan_right[v.pan & kPanBits]) >> kSideShift);
  bool audible = kSound && (gl >= kAudibleGain || gr >= kAudibleGain);

  if (!v.Running()) {
    if (!audible) return;
    int32_t s9 = Interpolated(memory, v.position);
    int32_t l = Scaled(s9, gl), r = Scaled(s9, gr);
    for (size_t i = 0; i < n; ++i) {
      left[i] += l;
      right[i] += r;
    }
    return;
  }

  uint32_t step = v.frequency >> 1;
  if (!kSound && MoveAroundLoop(v, step, n)) return;
  size_t i = 0;
  while (i < n) {
    if (!v.Running()) {
      MixSpan<kSound>(v, memory, out.From(i), n - i);
      return;
    }
    uint64_t to_boundary = FramesToBoundary(v, step);
    size_t run = size_t(std::min<uint64_t>(to_boundary, n - i));
    int64_t pos = v.position;
    int64_t delta = Down(v) ? -int64_t(step) : int64_t(step);
    if (audible) {
      int64_t last = pos + delta * int64_t(run - 1);
      if (std::min(pos, last) >= 0 && std::max(pos, last) < kLastPairPos) {
        // No byte pair of the run wraps round the memory: plain 32-bit steps, no masks.
        uint32_t p = uint32_t(pos), d = uint32_t(delta);
        int32_t* l = left + i;
        int32_t* r = right + i;
        for (size_t k = 0; k < run; ++k, p += d) {
          const int8_t* b = memory + (p >> 9);
          int32_t s9 = b[0] * 512 + (b[1] - b[0]) * int32_t(p & 511);
          l[k] += Scaled(s9, gl);
          r[k] += Scaled(s9, gr);
        }
        pos += delta * int64_t(run);
      } else {
        for (size_t k = 0; k < run; ++k) {
          int32_t s9 = Interpolated(memory, uint32_t(pos));
          left[i + k] += Scaled(s9, gl);
          right[i + k] += Scaled(s9, gr);
          pos += delta;
        }
      }
    } else {
      pos += delta * int64_t(run);
    }
    i += run;
    if (run == to_boundary) {
      PassBoundary(v, pos);
    } else {
      v.position = uint32_t(pos) & ((kGf1MaxBytes << 9) - 1);
    }
  }
}

template <bool kSound>
void MoveVoices(Gf1Voice* voices, unsigned count, const int8_t* memory, Sides<kSound> out,
                size_t frames) {
  for (unsigned n = 0; n < count; ++n) {
    Gf1Voice& v = voices[n];
    if (!v.RampRunning()) {
      if (Gf1Silent(v)) continue;  // as most voices are
      MixSpan<kSound>(v, memory, out, frames);
      continue;
    }
    static constexpr uint32_t kRampPeriod[4] = {1, 8, 64, 512};
    uint32_t period = kRampPeriod[v.ramp_rate >> kRampPeriodShift];
    size_t i = 0;
    while (i < frames) {
      if (!v.RampRunning()) {
        MixSpan<kSound>(v, memory, out.From(i), frames - i);
        break;
      }
      size_t span = std::min<size_t>(period - std::min(v.ramp_frames, period - 1), frames - i);
      MixSpan<kSound>(v, memory, out.From(i), span);
      i += span;
      v.ramp_frames += uint32_t(span);
      if (v.ramp_frames >= period) {
        v.ramp_frames = 0;
        RampStep(v);
      }
    }
  }
}

}  // namespace

bool Gf1PassesBoundaryWithin(const Gf1Voice& v, uint64_t frames) {
  if (frames == 0) return false;
  bool rollover_only = !(v.control & kLoop) && (v.ramp_control & kRollover);
  uint32_t step = v.frequency >> 1;
  // ceil(a / step) <= frames exactly when a <= frames × step, and floor(a / step) + 1 <= frames
  // when a < frames × step; a is below 2^30, so frames past it answer without the product.
  if (!Down(v)) {
    uint64_t limit = uint64_t(v.end) + kOneByte;
    if (v.position >= limit) return !rollover_only || frames == kNoBoundary;
    if (step == 0) return frames == kNoBoundary;
    uint64_t a = limit - v.position;
    return frames >= a || a <= frames * step;
  }
  if (v.position < v.start) return !rollover_only || frames == kNoBoundary;
  if (step == 0) return frames == kNoBoundary;
  uint64_t a = v.position - v.start;
  return frames > a || a < frames * step;
}

bool Gf1Silent(const Gf1Voice& v) {
  return !v.RampRunning() && !v.Running() && v.volume < g_tables.quietest_audible;
}

uint64_t Gf1FramesToBoundary(const Gf1Voice& voice) {
  return FramesToBoundary(voice, voice.frequency >> 1);
}

uint32_t Gf1VolumeGain(uint16_t volume) { return g_tables.volume[volume >> 4]; }

uint32_t Gf1PanGain(uint8_t pan, bool right) {
  return right ? g_tables.pan_right[pan & kPanBits] : g_tables.pan_left[pan & kPanBits];
}

void Gf1MixVoices(Gf1Voice* voices, unsigned count, const int8_t* memory, int32_t* left,
                  int32_t* right, size_t frames) {
  MoveVoices<true>(voices, count, memory, {left, right}, frames);
}

void Gf1MoveVoices(Gf1Voice* voices, unsigned count, size_t frames) {
  MoveVoices<false>(voices, count, nullptr, {nullptr, nullptr}, frames);
}

}  // namespace pc
