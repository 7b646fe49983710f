// The line a headless render shows on a terminal as it goes, and when it is done.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct RecordingState {
  double recorded = 0;          // seconds of virtual time
  std::optional<double> limit;  // the run's length in virtual seconds, when known
  double wall = 0;              // seconds of real time so far
  uint64_t file_bytes = 0;
};

// "0:12.5 recorded  3.1x real time  2.4 MB", or with a limit
// "[#####...............]  25%  0:15.0 of 1:00.0  3.1x real time  2.4 MB  0:14 left".
std::string ProgressLine(const RecordingState& state);

// "0:50.9 in 0.1 s (510x)": what a finished render made, in how long.
std::string FinishedLine(double recorded, double wall);

// label + name + "  " + line in fewer than columns characters (UTF-8), so that a terminal
// does not wrap it and a carriage return goes back to its start: the name loses its start
// first ("...", its end kept), then the line its end. Columns 0: as it is.
std::string FitToWidth(const std::string& label, const std::string& name, const std::string& line,
                       size_t columns);

// "1:02.5", "12:00.0": minutes, seconds and tenths.
std::string ClockText(double seconds);

}  // namespace host
