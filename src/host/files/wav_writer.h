// The card's output as a 16-bit stereo WAV file at the card's own 32-voice rate.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/last_words.h"
#include "host/base/run_outputs.h"

namespace host {

constexpr uint32_t kWavRate = 19294;  // 617400 / 32 = 19293.75 Hz, rounded for the header
// The file name that means standard output.
inline constexpr std::string_view kStandardOutput = "-";

class WavWriter final : public AudioOutput {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  ~WavWriter() override;

  // Creates the file (or takes standard output for "-") with a header that says what has
  // been written so far, kept so as the file grows; false when it cannot be created (a
  // header that cannot be written is a failed write: see Ok). A pipe's header says
  // "unknown length", as streaming readers expect.
  bool Open(const std::string& path);
  // 32-voice frames are written as made; other voice counts are resampled to that rate.
  void TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) override;
  // Writes what the resampler holds, completes the header and closes the file.
  void Finish() override;
  bool Ok() const { return ok_; }
  // Why the file could not be made or written: the system's reason; empty while Ok.
  const std::string& Error() const { return error_; }
  uint64_t FramesWritten() const { return frames_written_; }

 private:
  void Emit(int16_t left, int16_t right);
  void EndSegment();
  void Flush();
  void WriteHeader();
  void Fail();                           // takes errno as the reason
  static void FinishHeader(void* self);  // safe in a signal handler

  int fd_ = -1;
  bool own_fd_ = false;
  bool seekable_ = false;
  std::atomic<uint64_t> data_bytes_{0};  // on the file, after the header
  std::unique_ptr<LastWord> last_word_;
  bool ok_ = false;
  std::string error_;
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
