// Where a run's screen and sound go, and how it keeps pace with real time. Headless runs
// use the "none" display and audio and never wait; the terminal and the window plug in here.
#pragma once

#include <chrono>
#include <optional>

#include "platform/core/clock.h"
#include "platform/devices/gf1/gf1.h"

namespace host {

class Display {
 public:
  virtual ~Display() = default;
  // Called on the run's periodic clock event: the PC's screen as it is now, to be shown
  // when its time is heard.
  virtual void Refresh() = 0;
  // Called on the wall clock, a frame at a time: shows the screen of virtual time `heard`.
  virtual void Show(pc::Time heard) = 0;
  // The title says so while the run is paused.
  virtual void SetPaused(bool) {}
};

class NoDisplay final : public Display {
 public:
  void Refresh() override {}
  void Show(pc::Time) override {}
};

// Takes the card's frames as they are made; Finish comes once, at the end of the run.
class AudioOutput : public pc::Gf1Sink {
 public:
  virtual void Finish() = 0;
};

class NoAudio final : public AudioOutput {
 public:
  void TakeFrames(const int16_t*, size_t, unsigned) override {}
  void Finish() override {}
};

// The user's keys in a real-time run.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Takes the keys that come within up_to (none: only those already there).
  virtual void Wait(std::chrono::nanoseconds up_to) = 0;
};

// The sound device's progress, by which a real-time run keeps pace.
class PlaybackClock {
 public:
  virtual ~PlaybackClock() = default;
  // The virtual time of the sound the device has taken.
  virtual pc::Time Played() = 0;
  // The virtual time of the sound being heard now: behind Played by what the device holds.
  virtual pc::Time Heard() = 0;
  // How far beyond Played the PC is to have made its sound.
  virtual pc::Time Lead() = 0;
  // Paused: the device stops at once, what it holds unheard is let go and played again on
  // resuming, from the frame that was being heard.
  virtual void Hold(bool) {}
  // When Played can next change, for a device that takes its sound a buffer at a time;
  // none when that is not known.
  virtual std::optional<std::chrono::steady_clock::time_point> NextChange() { return std::nullopt; }
  // Lets the sound made since the pacer last looked go unheard, its time counted as played
  // at once. False, with the sound kept, when some of it is not silence or the device
  // cannot.
  virtual bool SkipSilence() { return false; }
};

class Pacer {
 public:
  virtual ~Pacer() = default;
  // Called on the periodic clock event; may sleep until real time catches up with now.
  // busy: since the last call the program was busy with the card silent, and nobody
  // waits for what it made.
  virtual void Pace(pc::Time now, bool busy) = 0;
};

// Headless: as fast as the host allows.
class NoPacer final : public Pacer {
 public:
  void Pace(pc::Time, bool) override {}
};

}  // namespace host
