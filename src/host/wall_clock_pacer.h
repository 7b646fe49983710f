// Keeps the virtual clock from running ahead of real time.
#pragma once

#include <chrono>

#include "host/run_outputs.h"

namespace host {

class WallClockPacer final : public Pacer {
 public:
  void Pace(pc::Time now) override;

 private:
  bool started_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace host
