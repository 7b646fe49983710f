// A recording that begins with the music: the card's frames before the song's first row
// are let go. Where that is becomes known on the PC's thread; the frames may come on the
// card's, and none of them is made before it is known.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

#include "host/base/run_outputs.h"

namespace host {

class MusicStartGate final : public AudioOutput {
 public:
  explicit MusicStartGate(AudioOutput* out) : out_(out) {}

  // The first frame to pass, counted from the card's power-on; until then none passes.
  void OpenAt(uint64_t frame) { first_.store(frame); }

  void TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) override {
    const uint64_t first = first_.load(), at = taken_;
    taken_ += frames;
    if (taken_ <= first) return;
    const size_t skip = at < first ? size_t(first - at) : 0;
    out_->TakeFrames(left_right + 2 * skip, frames - skip, voices);
  }
  void Finish() override { out_->Finish(); }

 private:
  AudioOutput* out_;
  std::atomic<uint64_t> first_{std::numeric_limits<uint64_t>::max()};
  uint64_t taken_ = 0;
};

}  // namespace host
