// The line a recording shows on a terminal as it goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct RecordingState {
  double recorded = 0;                 // seconds of virtual time
  std::optional<double> limit;         // the run's length in virtual seconds, when known
  double wall = 0;                     // seconds of real time so far
  uint64_t file_bytes = 0;
};

// "0:12.5 recorded  3.1x real time  2.4 MB", or with a limit
// "[#####...............]  25%  0:15.0 of 1:00.0  3.1x real time  2.4 MB  0:14 left".
std::string ProgressLine(const RecordingState& state);

}  // namespace host
