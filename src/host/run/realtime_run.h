// A run for a person: the program on the terminal or in a window, its sound on the
// device, in real time.
#pragma once

#include <optional>
#include <string>

#include "host/keys/host_keys.h"
#include "host/run/headless_run.h"
#include "host/run/pc_run.h"

namespace host {

enum class Front { kTerminal, kWindow, kNone };

// --window; otherwise the terminal when standard input and output are one; otherwise
// the window when there is a display to open it on.
Front ChooseFront(const Options& options, bool have_terminal, bool have_display);

// As RunOnPc, paced in real time with the chosen front end. The terminal is given back
// before it returns. A line for standard error that cannot wait (no sound device) is
// written at once, before the terminal is taken, and stays in the terminal's title while
// the program runs. window_closed tells whether the run ended by closing its window,
// output_failed whether a write of an output failed. control takes the host's keys.
std::optional<int> RealTimeRun(const Options& options, const RunContext& context,
                               HostControl& control, std::string& notes, bool& window_closed,
                               bool& output_failed, RunEnd* end = nullptr);

}  // namespace host
