// The progress of a headless render on a terminal: one line per song, rewritten in place
// from a thread of its own out of the host's counters, left as a finished line when the
// song ends, and a summary after a list.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/base/run_outputs.h"
#include "host/options/options.h"

namespace host {

// Counts the sound a recording takes, in voice periods of the card (1/617400 s each), so
// that any voice count adds its true time.
class SoundCounter final : public AudioOutput {
 public:
  SoundCounter(AudioOutput* out, std::atomic<uint64_t>* periods) : out_(out), periods_(periods) {}
  void TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) override {
    periods_->fetch_add(uint64_t(frames) * voices, std::memory_order_relaxed);
    out_->TakeFrames(left_right, frames, voices);
  }
  void Finish() override { out_->Finish(); }

 private:
  AudioOutput* out_;
  std::atomic<uint64_t>* periods_;
};

class RenderProgress {
 public:
  // shown: standard error is a terminal and --quiet is not given.
  RenderProgress(size_t songs, bool shown) : songs_(songs), shown_(shown) {}
  ~RenderProgress();

  // Whether a run with these options shows a line: headless, with a sound file or a video.
  bool Shows(const Options& run) const;

  // A song's run begins: number from 1, its name as the list gives it. The counter its
  // recording feeds; null when the run shows no line.
  std::atomic<uint64_t>* Begin(size_t number, const std::string& name, const Options& run);
  // It ended: failed, its line makes room for the failure's; stopped, by the user break.
  void End(bool failed, bool stopped);
  // After a list of two or more songs.
  void Summary();

 private:
  using Wall = std::chrono::steady_clock;
  double Recorded() const;
  double WallSeconds() const;
  std::string Label() const;
  void Draw();
  void Run();  // the thread

  size_t songs_;
  bool shown_;
  bool active_ = false;
  size_t number_ = 0;
  std::string name_;
  std::vector<std::string> files_;
  std::optional<double> limit_;
  std::atomic<uint64_t> periods_{0};
  Wall::time_point started_;

  size_t rendered_ = 0, failed_ = 0;
  double total_recorded_ = 0;
  Wall::time_point list_started_ = Wall::now();

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace host
