/*
 * Sleeps until real time catches up with the virtual time given, measured from the first call,
 * which sets the starting point.
 */
#include "host/wall_clock_pacer.h"

#include <thread>

namespace host {

void WallClockPacer::Pace(pc::Time now) {
  if (!started_) {
    started_ = true;
    start_ = std::chrono::steady_clock::now() -
             std::chrono::nanoseconds(int64_t(pc::ToSeconds(now) * 1e9));
  }
  std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(int64_t(pc::ToSeconds(now) * 1e9)));
}

}  // namespace host
