// The card's frames a block at a time: the voices mixed, clipped to 16 bits, handed to the sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/devices/gf1/gf1.h"

namespace pc {

constexpr size_t kGf1BlockFrames = 1024;

class Gf1Output {
 public:
  Gf1Output();
  // Makes n (at most kGf1BlockFrames) frames of the count voices, silent unless audible,
  // and hands them to the sink, as frames of the chip's `active` voices, when there is one.
  // The voices move on while the chip runs. numbers[i] is the chip's number of voices[i];
  // without them voices[i] is voice i.
  void Make(Gf1Voice* voices, unsigned count, unsigned active, const int8_t* memory, size_t n,
            bool running, bool audible, Gf1Sink* sink, const uint8_t* numbers = nullptr);

 private:
  // Mixes the voices as Make does, each of `own` on its own first, clipped into own_out_;
  // returns the voices mixed so.
  uint32_t MixOwnVoices(Gf1Voice* voices, unsigned count, const int8_t* memory, size_t n,
                        uint32_t own, const uint8_t* numbers);

  std::vector<int16_t> out_;
  std::vector<int32_t> left_, right_;
  std::vector<int32_t> own_left_, own_right_;  // the voice being mixed on its own
  std::vector<std::vector<int16_t>> own_out_;  // per voice: its frames, clipped
};

}  // namespace pc
