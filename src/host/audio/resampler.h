// Band-limited resampling of the card's 16-bit stereo frames to float frames at another
// rate: a Kaiser-windowed sinc, tabulated at fractions of an input sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class Resampler {
 public:
  explicit Resampler(double out_per_in);

  // For the frames given from now on; those given before keep their own ratio, so the
  // output's timing stays continuous across the change.
  void SetRatio(double out_per_in);

  // Appends to `out` (interleaved left, right, in -1..1) every frame the input so far
  // determines. Output frame n is the input's value at n output periods after input
  // frame 0, so it waits for the filter's later half of taps to arrive.
  void Process(const int16_t* left_right, size_t frames, std::vector<float>& out);

  // The input has ended: appends the frames before its end that wait for later taps,
  // taking silence for them.
  void Drain(std::vector<float>& out);

 private:
  struct Change {
    uint64_t at;  // history frame from which the ratio holds
    double ratio;
  };

  void UseRatio(double out_per_in);
  void ReachChanges();
  void Make(uint64_t last, std::vector<float>& out);  // what the input gives, before frame `last`
  void Run(float* out, size_t count);                 // output frames that need no change of ratio
  void Trim();

  std::vector<float> left_, right_;  // the input, the oldest frame still needed first
  uint64_t position_;  // of the next output frame in history frames, 32.32 fixed point
  uint64_t step_ = 0;  // input frames per output frame, 32.32 fixed point
  double ratio_ = 0;
  std::vector<Change> changes_;  // ratios of frames given but not yet reached
  size_t taps_ = 0;
  std::vector<float> table_;  // a row of taps per phase, and one more for the last phase's next
};

}  // namespace host
