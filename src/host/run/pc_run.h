// One run of the program on the PC, with its outputs plugged in.
#pragma once

#include <optional>
#include <string>

#include "host/base/run_outputs.h"
#include "host/run/headless_run.h"

namespace host {

// How often the run renders the card, refreshes the display and keeps pace: twice a
// display frame, as each wake-up costs the host its caches.
constexpr pc::Time kRefreshPeriod = pc::Seconds(1.0 / 60);
constexpr pc::Time kHeadlessTimeLimit = pc::Seconds(3600);

struct RunOutputs {
  Display* display;
  AudioOutput* audio;
  Pacer* pacer;
};

// The exit code of a command line the host refuses.
constexpr int kBadCommandLine = 2;
// The exit code of a run in which an output could not be written.
constexpr int kOutputFailed = 1;
// The exit code of a run whose song failed: the program ended with its fatal report.
constexpr int kSongFailed = 1;

// How a run ended, beside its exit code.
struct RunEnd {
  bool at_limit = false;  // the time limit, or the one-hour cap, came before the program's end
};

// Boots the PC from the options, runs the program and writes the files the options ask
// for. Returns the exit code, or nothing when an output file cannot be created (nothing
// runs then); diagnostics for standard error are added to notes, and output_failed tells
// whether a write of an output failed. A sound file replaces the audio.
std::optional<int> RunOnPc(const Options& options, const RunContext& context,
                           const RunOutputs& outputs, std::string& notes, bool& output_failed,
                           RunEnd* end = nullptr);

}  // namespace host
