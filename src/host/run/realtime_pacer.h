// Real-time play: the virtual clock kept no further ahead of what the listener hears
// than the latency budget, by the sound device's playback position or, without one, by
// the wall clock. While it waits, the user's keys are taken.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "host/run/run_outputs.h"

namespace host {

// How far the PC may run ahead of the sound handed to the device. With the 17 ms between
// paces, the device's buffer and the sound server's, the latency stays within 60 ms. It
// must exceed a device buffer (512 frames, 12 ms at 44.1 kHz), which the device takes at
// once, or the device would find its queue short.
constexpr pc::Time kLatencyBudget = pc::Seconds(0.015);

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Takes the keys that come within up_to (none: only those already there).
  virtual void Wait(std::chrono::nanoseconds up_to) = 0;
};

class PlaybackClock {
 public:
  virtual ~PlaybackClock() = default;
  // The virtual time of the sound being heard now.
  virtual pc::Time Played() = 0;
  // When Played can next change, for a device that takes its sound a buffer at a time;
  // none when that is not known.
  virtual std::optional<std::chrono::steady_clock::time_point> NextChange() { return std::nullopt; }
};

class RealTimePacer final : public Pacer {
 public:
  // audio null: paced by the wall clock.
  RealTimePacer(KeySource* keys, PlaybackClock* audio) : keys_(keys), audio_(audio) {}
  void Pace(pc::Time now) override;

 private:
  // How far now lies ahead of what may be made by this moment; <= 0: go on.
  int64_t Ahead(pc::Time now);
  // How long to wait, ahead units too far on at this moment.
  std::chrono::nanoseconds WaitFor(int64_t ahead, std::chrono::steady_clock::time_point wall);

  KeySource* keys_;
  PlaybackClock* audio_;
  bool anchored_ = false;
  pc::Time anchor_time_ = 0;
  std::chrono::steady_clock::time_point anchor_wall_;
};

}  // namespace host
