// The card's frames on their way to a sound device that takes them on a thread of its
// own: resampled from the card's rate to the device's in batches, each made at one rate,
// and queued. What the device has taken paces the run, how close it comes to running dry
// sets the lead, and what it still holds tells what is being heard.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/adaptive_lead.h"
#include "host/audio/device_resampler.h"
#include "host/base/run_outputs.h"

namespace host {

class AudioStream : public AudioOutput, public PlaybackClock {
 public:
  // rate: the device's frames per second; chunk: how many it takes at a time.
  AudioStream(int rate, size_t chunk);

  // The run's side.
  void TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) override;
  // Lets what was made be heard, then stops the device.
  void Finish() override;
  pc::Time Played() override;
  pc::Time Heard() override;
  pc::Time Lead() override;
  std::optional<std::chrono::steady_clock::time_point> NextChange() override;
  bool SkipSilence() override;
  void Hold(bool on) override;

  // The device's side, on its thread: copies up to `frames` frames (interleaved left,
  // right) to out and returns how many there were; the rest was not made yet. `buffered`
  // is the sound the device still holds ahead of the listener.
  size_t Take(float* out, size_t frames, std::chrono::nanoseconds buffered);
  // The device reports that it ran dry.
  void Starved();
  // The device is gone: from now on its sound is taken at the wall clock's pace and
  // dropped, so that the run keeps real time silently, until Resume.
  void GoSilent();
  void Resume();

  // What the user should know while the run plays, for the terminal's title; empty when
  // all is well. Any thread.
  virtual std::string Trouble() { return {}; }
  // Lines for standard error once the run has given the terminal back.
  virtual std::string Notes() { return {}; }

  int Rate() const { return rate_; }

 protected:
  virtual void Stop() = 0;
  // New sound is in the queue, for a device that waits to be given it.
  virtual void Fed() {}
  // Stops at once and lets go of what the device holds; returns how many of the frames it
  // took were not heard. Take gives nothing meanwhile.
  virtual size_t Drop() { return 0; }
  // Plays again after Drop.
  virtual void Restart() {}
  // Waits a moment at the end while the device plays out what it holds.
  virtual void Linger(std::chrono::milliseconds moment);

 private:
  using Wall = std::chrono::steady_clock;
  double Ratio() const;
  void Resample();
  void Queue();  // out_, for the device
  pc::Time ToTime(double seconds) const { return pc::Time(seconds * double(pc::kUnitsPerSecond)); }
  size_t Waiting();
  void DropDue();  // the mutex held
  // The virtual time of the sound at the device's frame `position`, skips counted.
  pc::Time TimeAt(uint64_t position) const;

  const int rate_;
  const Wall::duration period_;  // of one take
  const pc::Time chunk_;

  // The run's thread only.
  unsigned voices_;  // of the frames pending
  DeviceResampler resampler_;
  std::vector<int16_t> pending_;
  std::vector<float> out_;

  // Shared with the device's thread.
  std::mutex mutex_;
  std::vector<float> samples_;
  size_t read_ = 0;
  uint64_t taken_ = 0;   // frames of made sound
  uint64_t queued_ = 0;  // frames ever queued
  struct Skip {
    uint64_t at;    // queued frames before it
    pc::Time time;  // virtual time left unheard there
  };
  std::vector<Skip> skips_;
  bool skipping_ = false;  // since the last skip nothing was queued
  bool holding_ = false;   // paused
  std::optional<Wall::time_point> last_take_;
  Wall::duration held_after_take_{};  // the device's buffer just after the last take
  AdaptiveLead lead_;
  pc::Time heard_ = 0;  // never goes back
  bool silent_ = false;
  Wall::time_point silent_since_;
  uint64_t silent_taken_ = 0;  // frames dropped since then
};

}  // namespace host
