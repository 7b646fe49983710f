#include "host/resampler.h"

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
constexpr size_t RowFloats(size_t taps) { return taps * 4; }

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

// Both channels of two taps per operation; two sums, so the adds need not wait on each other.
void Convolve(const float* history, const float* row, float fraction, size_t taps, float* left_right) {
  Quad f = {fraction, fraction, fraction, fraction};
  Quad a = {}, b = {};
  for (size_t k = 0; k < taps * 2; k += 8, row += 16) {
    a += (Load(row) + f * Load(row + 4)) * Load(history + k);
    b += (Load(row + 8) + f * Load(row + 12)) * Load(history + k + 4);
  }
  a += b;
  left_right[0] = a[0] + a[2];
  left_right[1] = a[1] + a[3];
}

}  // namespace

Resampler::Resampler(double out_per_in) : history_(kKeep * 2, 0.0f), position_(uint64_t(kKeep) << kFractionBits) {
  UseRatio(out_per_in);
}

void Resampler::SetRatio(double out_per_in) {
  uint64_t at = history_.size() / 2;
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

  // Rows for phases 0..kPhases, each summing to one. The table keeps, per phase and tap
  // pair, the coefficients and their step to the next phase, duplicated for both channels.
  std::vector<double> rows((kPhases + 1) * taps_);
  for (size_t p = 0; p <= kPhases; ++p) {
    double* row = &rows[p * taps_];
    double sum = 0;
    for (size_t k = 0; k < taps_; ++k) {
      row[k] = Kernel(double(p) / kPhases + half - 1 - double(k), cutoff, half);
      sum += row[k];
    }
    for (size_t k = 0; k < taps_; ++k) row[k] /= sum;
  }
  table_.resize(kPhases * RowFloats(taps_));
  for (size_t p = 0; p < kPhases; ++p) {
    const double* now = &rows[p * taps_];
    const double* next = now + taps_;
    float* out = &table_[p * RowFloats(taps_)];
    for (size_t k = 0; k < taps_; k += 2, out += 8) {
      for (size_t j = 0; j < 2; ++j) {
        out[2 * j] = out[2 * j + 1] = float(now[k + j]);
        out[4 + 2 * j] = out[4 + 2 * j + 1] = float(next[k + j] - now[k + j]);
      }
    }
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
  size_t first = history_.size();
  history_.resize(first + frames * 2);
  for (size_t k = 0; k < frames * 2; ++k) history_[first + k] = float(left_right[k]) * (1.0f / 32768);
  uint64_t end = history_.size() / 2;
  for (;;) {
    ReachChanges();
    uint64_t half = taps_ / 2;
    if (end <= half) break;
    // Output frames before this position have all their taps, and the ratio of now.
    uint64_t limit = (end - half) << kFractionBits;
    if (!changes_.empty()) limit = std::min(limit, changes_.front().at << kFractionBits);
    if (position_ >= limit) break;
    size_t count = size_t((limit - position_ - 1) / step_ + 1);
    size_t at = out.size();
    out.resize(at + count * 2);
    Run(&out[at], count);
  }
  Trim();
}

void Resampler::Run(float* out, size_t count) {
  constexpr uint32_t kWithin = (uint32_t(1) << (kFractionBits - kPhaseBits)) - 1;
  const float* history = history_.data();
  const float* table = table_.data();
  size_t taps = taps_, row_floats = RowFloats(taps_), before = taps_ / 2 - 1;
  uint64_t position = position_, step = step_;
  for (size_t n = 0; n < count; ++n, position += step, out += 2) {
    uint32_t fraction = uint32_t(position);
    const float* row = table + (fraction >> (kFractionBits - kPhaseBits)) * row_floats;
    const float* taken = history + ((position >> kFractionBits) - before) * 2;
    Convolve(taken, row, float(fraction & kWithin) * (1.0f / (kWithin + 1)), taps, out);
  }
  position_ = position;
}

void Resampler::Trim() {
  uint64_t at = position_ >> kFractionBits;
  if (at <= kKeep) return;
  uint64_t drop = std::min<uint64_t>(at - kKeep, history_.size() / 2);
  history_.erase(history_.begin(), history_.begin() + ptrdiff_t(drop * 2));
  position_ -= drop << kFractionBits;
  for (Change& c : changes_) c.at -= drop;
}

}  // namespace host
