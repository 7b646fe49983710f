// Ends the process when the PC's clock stands still: the foreground is in a loop that
// touches nothing of the PC, and would otherwise hang.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace host {

constexpr int kWatchdogExitCode = 124;

// While one lives, the foreground is in the host's own work (drawing the screen, keeping
// pace, handing sound over), which may wait on the outside world: the watchdog does not
// count that time against the PC.
class HostWork {
 public:
  HostWork();
  ~HostWork();
  HostWork(const HostWork&) = delete;
  HostWork& operator=(const HostWork&) = delete;
};

class Watchdog {
 public:
  Watchdog();   // starts watching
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
