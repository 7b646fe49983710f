// The PC in a web page: the screen on the page's canvas, drawn as the window draws it; the
// keys from the page's key events; the card's sound through the page's audio worklet. The
// page runs only while the PC waits, so waiting is where keys are taken and sound is fed.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "host/audio/audio_stream.h"
#include "host/base/run_outputs.h"
#include "host/keys/host_keys.h"
#include "host/keys/live_keys.h"
#include "host/run/realtime_pacer.h"
#include "host/screen/console_font.h"
#include "host/screen/screen_history.h"
#include "host/screen/screen_picture.h"

namespace host {

// The card's sound to the worklet, which holds what it was given and plays it at `rate`.
class PageAudio final : public AudioStream {
 public:
  explicit PageAudio(int rate);
  // Gives the worklet what it has room for.
  void Feed();

 protected:
  void Stop() override;
  void Linger(std::chrono::milliseconds moment) override;

 private:
  std::vector<float> batch_;
};

class PageScreen final : public Display, public KeySource {
 public:
  PageScreen(const Font& font, PageAudio* audio) : font_(font), audio_(audio) {}
  void Refresh() override { history_.Keep(pc::Now()); }
  void Show(pc::Time heard) override;
  void Wait(std::chrono::nanoseconds up_to) override;
  // The PC's screen as it is now, at the end of a run.
  void ShowPresent();
  // The host's keys of a song's run: n and p step through the songs folder.
  void SetHostControl(HostControl* control) { keys_.SetHost(control); }

 private:
  void Draw();

  const Font& font_;
  PageAudio* audio_;
  ScreenHistory history_;
  Picture shown_;
  std::vector<uint32_t> rgba_;  // the rows changed, as the canvas takes them
  LiveKeys keys_;
};

}  // namespace host
