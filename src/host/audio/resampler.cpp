#include "host/audio/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace host {

namespace {

constexpr int kPhaseBits = 7;  // 128 phases between input frames
constexpr size_t kPhases = size_t(1) << kPhaseBits;
constexpr int kFractionBits = 32;
constexpr double kOne = double(uint64_t(1) << kFractionBits);
constexpr size_t kUpTaps = 32;
constexpr size_t kMaxTaps = 256;            // down to an eighth of the input rate at full quality
constexpr size_t kKeep = kMaxTaps / 2 - 1;  // earlier frames kept, for any filter to come
constexpr double kCutoff = 0.46;            // of the input rate, or of the output's if lower
constexpr double kBeta = 6.0;               // Kaiser window: 66 dB down from 0.54 of that rate

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; term > 1e-12 * sum; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// The windowed sinc at t input frames from its centre, `half` frames to either side;
// unscaled, as each row is normalised.
double Kernel(double t, double cutoff, double half) {
  double x = t / half;
  if (std::abs(x) >= 1) return 0;
  double arg = std::numbers::pi * 2 * cutoff * t;
  return (arg == 0 ? 1 : std::sin(arg) / arg) * BesselI0(kBeta * std::sqrt(1 - x * x));
}

using Quad = float __attribute__((vector_size(16)));

Quad Load(const float* p) {
  Quad q;
  std::memcpy(&q, p, sizeof q);
  return q;
}

// Four taps of both channels per step, the coefficients interpolated between this phase's
// row and the next one's.
void Convolve(const float* left, const float* right, const float* row, float fraction, size_t taps,
              float* left_right) {
  Quad l = {}, r = {};
  if (fraction == 0) {
    // On a row itself, as at every output of a whole ratio such as 44100 / 19293.75 = 16 / 7.
    for (size_t k = 0; k < taps; k += 4) {
      Quad c = Load(row + k);
      l += c * Load(left + k);
      r += c * Load(right + k);
    }
  } else {
    const float* next = row + taps;
    Quad f = {fraction, fraction, fraction, fraction};
    for (size_t k = 0; k < taps; k += 4) {
      Quad c = Load(row + k);
      c += f * (Load(next + k) - c);
      l += c * Load(left + k);
      r += c * Load(right + k);
    }
  }
  left_right[0] = (l[0] + l[1]) + (l[2] + l[3]);
  left_right[1] = (r[0] + r[1]) + (r[2] + r[3]);
}

}  // namespace

Resampler::Resampler(double out_per_in)
    : left_(kKeep, 0.0f), right_(kKeep, 0.0f), position_(uint64_t(kKeep) << kFractionBits) {
  UseRatio(out_per_in);
}

void Resampler::SetRatio(double out_per_in) {
  uint64_t at = left_.size();
  if (!changes_.empty() && changes_.back().at == at) changes_.pop_back();
  double latest = changes_.empty() ? ratio_ : changes_.back().ratio;
  if (out_per_in != latest) changes_.push_back({at, out_per_in});
}

void Resampler::UseRatio(double out_per_in) {
  ratio_ = out_per_in;
  step_ = std::max<uint64_t>(1, uint64_t(std::llround(kOne / out_per_in)));
  double scale = std::min(1.0, out_per_in);
  size_t wanted = size_t(std::ceil(double(kUpTaps) / scale / 4)) * 4;
  taps_ = std::min(kMaxTaps, wanted);
  double cutoff = kCutoff * scale, half = double(taps_ / 2);

  // Rows for phases 0..kPhases, each summing to one.
  table_.resize((kPhases + 1) * taps_);
  for (size_t p = 0; p <= kPhases; ++p) {
    std::vector<double> row(taps_);
    double sum = 0;
    for (size_t k = 0; k < taps_; ++k) {
      row[k] = Kernel(double(p) / kPhases + half - 1 - double(k), cutoff, half);
      sum += row[k];
    }
    for (size_t k = 0; k < taps_; ++k) table_[p * taps_ + k] = float(row[k] / sum);
  }
}

void Resampler::ReachChanges() {
  while (!changes_.empty() && position_ >= changes_.front().at << kFractionBits) {
    uint64_t at = changes_.front().at << kFractionBits;
    double periods = double(position_ - at) / double(step_);  // from the change to the next output
    UseRatio(changes_.front().ratio);
    position_ = at + uint64_t(periods * double(step_));
    changes_.erase(changes_.begin());
  }
}

void Resampler::Process(const int16_t* left_right, size_t frames, std::vector<float>& out) {
  size_t first = left_.size();
  left_.resize(first + frames);
  right_.resize(first + frames);
  for (size_t k = 0; k < frames; ++k) {
    left_[first + k] = float(left_right[2 * k]) * (1.0f / 32768);
    right_[first + k] = float(left_right[2 * k + 1]) * (1.0f / 32768);
  }
  Make(left_.size(), out);
  Trim();
}

void Resampler::Drain(std::vector<float>& out) {
  const size_t end = left_.size();
  left_.resize(end + kMaxTaps / 2, 0.0f);
  right_.resize(end + kMaxTaps / 2, 0.0f);
  Make(end, out);
  left_.resize(end);
  right_.resize(end);
  Trim();
}

void Resampler::Make(uint64_t last, std::vector<float>& out) {
  const uint64_t end = left_.size();
  for (;;) {
    ReachChanges();
    uint64_t half = taps_ / 2;
    if (end <= half) break;
    // Output frames before this position have all their taps, and the ratio of now.
    uint64_t limit = std::min(end - half, last) << kFractionBits;
    if (!changes_.empty()) limit = std::min(limit, changes_.front().at << kFractionBits);
    if (position_ >= limit) break;
    size_t count = size_t((limit - position_ - 1) / step_ + 1);
    size_t at = out.size();
    out.resize(at + count * 2);
    Run(&out[at], count);
  }
}

void Resampler::Run(float* out, size_t count) {
  constexpr uint32_t kWithin = (uint32_t(1) << (kFractionBits - kPhaseBits)) - 1;
  const float* table = table_.data();
  size_t taps = taps_, before = taps_ / 2 - 1;
  uint64_t position = position_, step = step_;
  for (size_t n = 0; n < count; ++n, position += step, out += 2) {
    uint32_t fraction = uint32_t(position);
    const float* row = table + (fraction >> (kFractionBits - kPhaseBits)) * taps;
    size_t first = size_t(position >> kFractionBits) - before;
    Convolve(&left_[first], &right_[first], row, float(fraction & kWithin) * (1.0f / (kWithin + 1)),
             taps, out);
  }
  position_ = position;
}

void Resampler::Trim() {
  uint64_t at = position_ >> kFractionBits;
  if (at <= kKeep) return;
  uint64_t drop = std::min<uint64_t>(at - kKeep, left_.size());
  left_.erase(left_.begin(), left_.begin() + ptrdiff_t(drop));
  right_.erase(right_.begin(), right_.begin() + ptrdiff_t(drop));
  position_ -= drop << kFractionBits;
  for (Change& c : changes_) c.at -= drop;
}

}  // namespace host
