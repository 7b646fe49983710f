// The card's output resampled to a standard rate by the sound device's resampler, and written
// through libsndfile: 16-bit stereo WAV or FLAC, with the song's title as its tag.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/device_resampler.h"
#include "host/base/run_outputs.h"
#include "host/files/sndfile_library.h"
#include "host/files/whole_writes.h"
#include "host/options/options.h"

namespace host {

class SoundFileWriter final : public AudioOutput {
 public:
  enum class Kind { kWav, kFlac };

  SoundFileWriter() = default;
  SoundFileWriter(const SoundFileWriter&) = delete;
  ~SoundFileWriter() override;

  // False, with one line in error, when libsndfile is missing or the file cannot be made;
  // a header that cannot be written is a failed write (see Ok).
  bool Open(const std::string& path, Kind kind, unsigned rate, const std::string& title,
            std::string& error);
  void TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) override;
  // Writes the frames of the run's whole length, no more, and closes the file.
  void Finish() override;
  bool Ok() const { return ok_; }
  // Why a write failed, as the library and the system say; empty while Ok.
  const std::string& Error() const { return error_; }

 private:
  void Fail();
  void Resample();
  void Write(const std::vector<float>& frames, uint64_t limit);

  const SndfileLibrary* sf_ = nullptr;
  WholeWritesFile disk_;  // before file_, which writes to it
  SNDFILE* file_ = nullptr;
  bool ok_ = false;
  std::string error_;
  unsigned rate_ = 0;
  unsigned voices_ = 0;
  std::optional<DeviceResampler> resampler_;
  std::vector<int16_t> pending_;
  std::vector<float> out_;
  std::vector<int16_t> pcm_;
  uint64_t chip_ticks_ = 0;  // the input's length, in ticks of the card's voice clock
  uint64_t written_ = 0;
};

// The title in the first 20 bytes of a MOD file, as UTF-8; empty when there is none.
std::string SongTitle(const std::string& path);

// The file --flac, or --wav with --rate, asks for, with the song's title; null with one
// line for standard error when it cannot be made.
std::unique_ptr<SoundFileWriter> OpenSoundFile(const Options& options, std::string& error);

}  // namespace host
