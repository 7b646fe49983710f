// The screens the PC made while it ran ahead of the sound, each with its virtual time, so
// that the one shown is the one belonging to what is heard.
#pragma once

#include <deque>

#include "host/screen/screen_state.h"
#include "platform/core/clock.h"

namespace host {

// Beyond the longest lead and a device's buffer at the run's 60 screens a second.
constexpr size_t kMostScreensKept = 64;

class ScreenHistory {
 public:
  // Keeps the PC's screen as it is at `at`, unless it is the same as the last one kept.
  void Keep(pc::Time at);
  // The screen at virtual time `heard`: the last kept no later; null before the first.
  // Older ones are let go.
  const ScreenState* At(pc::Time heard);

 private:
  struct Kept {
    pc::Time at;
    ScreenState screen;
  };
  std::deque<Kept> kept_;
  ScreenState scratch_;
};

}  // namespace host
