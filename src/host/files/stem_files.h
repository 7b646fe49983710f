// One sound file per channel of the song beside the run's mix: each channel's voice as the
// card's mixer makes it, before the voices are summed, written as --wav writes the mix.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/base/run_outputs.h"
#include "host/options/options.h"

namespace host {

// The file of channel (1..8) for PATTERN: %c is its number.
std::string StemPath(const std::string& pattern, unsigned channel);

class StemFiles final : public AudioOutput {
 public:
  // Files for the channels of the song at song_path (none when it is no MOD file the player
  // knows, which the program refuses), each taking what the mix takes, through what wrap
  // puts before it (where the recording starts); null with one line in error when one
  // cannot be made.
  static std::unique_ptr<StemFiles> Open(const Options& options, const std::string& song_path,
                                         AudioOutput* mix,
                                         const std::function<AudioOutput*(AudioOutput*)>& wrap,
                                         std::string& error);

  void TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) override;
  uint32_t OwnVoices() const override { return own_; }
  void TakeVoiceFrames(unsigned voice, const int16_t* left_right, size_t frames,
                       unsigned voices) override;
  void Finish() override;
  // The first file that could not be written whole; empty when all were.
  std::string Failed() const;

 private:
  struct Stem {
    std::string path;
    std::unique_ptr<AudioOutput> file;
    AudioOutput* in = nullptr;  // the file, or what stands before it
    std::function<bool()> ok;
  };
  AudioOutput* mix_ = nullptr;
  std::vector<Stem> stems_;  // channel c + 1 on voice c
  uint32_t own_ = 0;
};

}  // namespace host
