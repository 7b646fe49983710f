// One run's sound to two outputs, in turn.
#pragma once

#include "host/base/run_outputs.h"

namespace host {

// Passes each block of sound, and then the finish, to the first output and after it to the second;
// it owns neither, and both pointers must be non-null.
class AudioTee final : public AudioOutput {
 public:
  AudioTee(AudioOutput* first, AudioOutput* second) : first_(first), second_(second) {}
  void TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) override {
    first_->TakeFrames(left_right, frames, voices);
    second_->TakeFrames(left_right, frames, voices);
  }
  void Finish() override {
    first_->Finish();
    second_->Finish();
  }

 private:
  AudioOutput* first_;
  AudioOutput* second_;
};

}  // namespace host
