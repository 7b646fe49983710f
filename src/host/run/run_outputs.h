// Where a run's screen and sound go, and how it keeps pace with real time. Headless runs
// use the "none" display and audio and never wait; the terminal and the window plug in here.
#pragma once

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
