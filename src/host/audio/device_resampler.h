// The sound device's resampler, for all that resamples the card's frames: libsoxr where it
// is installed, for its stop band some 60 dB deeper than ours at about the same cost, and
// our own windowed sinc (host/resampler.h) where it is not. The calls are Resampler's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/audio/resampler.h"

namespace host {

class DeviceResampler {
 public:
  explicit DeviceResampler(double out_per_in);
  ~DeviceResampler();
  DeviceResampler(const DeviceResampler&) = delete;
  DeviceResampler& operator=(const DeviceResampler&) = delete;

  // For the frames given from now on.
  void SetRatio(double out_per_in);
  // Appends to `out` (interleaved left, right, in -1..1) what the input so far gives.
  void Process(const int16_t* left_right, size_t frames, std::vector<float>& out);
  // The input has ended: appends what the filter still holds back.
  void Drain(std::vector<float>& out);

 private:
  class SoxrEngine;
  std::unique_ptr<SoxrEngine> soxr_;
  std::vector<float> pending_;      // what libsoxr gave at a change of ratio
  std::unique_ptr<Resampler> own_;  // without libsoxr
};

}  // namespace host
