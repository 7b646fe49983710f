// The card's output as a 16-bit stereo WAV file at the card's own 32-voice rate.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/run/run_outputs.h"

namespace host {

constexpr uint32_t kWavRate = 19294;  // 617400 / 32 = 19293.75 Hz, rounded for the header

class WavWriter final : public AudioOutput {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  ~WavWriter() override;

  // Creates the file with a provisional header; false when it cannot be created.
  bool Open(const std::string& path);
  // 32-voice frames are written as made; other voice counts are resampled to that rate.
  void TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) override;
  // Writes what the resampler holds, completes the header and closes the file.
  void Finish() override;
  bool Ok() const { return ok_; }
  uint64_t FramesWritten() const { return frames_written_; }

 private:
  void Emit(int16_t left, int16_t right);
  void EndSegment();
  void Flush();
  void WriteHeader(uint32_t data_bytes);

  std::FILE* file_ = nullptr;
  bool ok_ = false;
  uint64_t frames_written_ = 0;
  std::vector<int16_t> buffer_;

  // Resampling runs in chip ticks of 1/617400 s: a frame of n voices lasts n ticks.
  unsigned voices_ = 0;
  bool have_prev_ = false;
  int16_t prev_[2] = {0, 0};
  uint64_t prev_tick_ = 0;
  uint64_t out_tick_ = 0;
};

}  // namespace host
