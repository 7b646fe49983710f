// Real-time play: the virtual clock kept no further ahead of the sound device than its
// lead, by the device's playback position or, without one, by the wall clock. While it
// waits, the user's keys are taken, and the display shows the screen of what is heard.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "host/base/run_outputs.h"
#include "host/keys/host_keys.h"

namespace host {

// The display's frames: 30 a second.
constexpr auto kShowPeriod = std::chrono::milliseconds(33);

class RealTimePacer final : public Pacer {
 public:
  // audio null: paced by the wall clock, and what is shown is the PC's present. control
  // (may be null): the host's keys, whose pause holds the PC still inside Pace.
  RealTimePacer(KeySource* keys, PlaybackClock* audio, Display* display,
                HostControl* control = nullptr)
      : keys_(keys), audio_(audio), display_(display), control_(control) {}
  // A busy program's silence is not waited for: the PC runs on at once.
  void Pace(pc::Time now, bool busy) override;

 private:
  // Whether the device's playback paces the run: not once the song is left.
  bool ByDevice() const { return audio_ && !left_; }
  // How far now lies ahead of what may be made by this moment; <= 0: go on.
  int64_t Ahead(pc::Time now);
  // How long to wait, ahead units too far on at this moment.
  std::chrono::nanoseconds WaitFor(int64_t ahead, std::chrono::steady_clock::time_point wall);
  // Waits until the device has played to within the lead of now.
  void KeepPace(pc::Time now);
  // While paused: no time passes for the PC, the device is silent, keys are taken.
  void HoldStill(pc::Time now);
  // Shows the screen of virtual time `shown` when a frame is due.
  void ShowWhenDue(pc::Time shown, std::chrono::steady_clock::time_point wall);

  KeySource* keys_;
  PlaybackClock* audio_;
  Display* display_;
  HostControl* control_;
  pc::Time song_start_ = 0;  // the PC's time at the last pace of a busy program
  bool left_ = false;        // for another song of the list: the device holds
  bool anchored_ = false;
  pc::Time anchor_time_ = 0;
  std::chrono::steady_clock::time_point anchor_wall_;
  std::chrono::steady_clock::time_point next_show_{};
};

}  // namespace host
