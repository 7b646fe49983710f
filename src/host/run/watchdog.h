// Ends the process when the PC's clock stands still: the foreground is in a loop that
// touches nothing of the PC, and would otherwise hang.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace host {

constexpr int kWatchdogExitCode = 124;

class Watchdog {
 public:
  Watchdog();  // starts watching
  ~Watchdog();  // stops
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  void Watch();
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace host
