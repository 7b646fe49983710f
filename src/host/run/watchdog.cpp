#include "host/run/watchdog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "host/base/last_words.h"
#include "platform/core/clock.h"

namespace host {

namespace {

// Twice a second: each check wakes the whole process, and a hang is told after 5 s anyway.
constexpr auto kCheckEvery = std::chrono::milliseconds(500);
// Counted in checks, not host time, so a process stopped and resumed is not taken for a hang.
constexpr int kStillChecks = 10;

std::atomic<int> g_host_work{0};

}  // namespace

HostWork::HostWork() { g_host_work.fetch_add(1, std::memory_order_relaxed); }
HostWork::~HostWork() { g_host_work.fetch_sub(1, std::memory_order_relaxed); }

Watchdog::Watchdog() : thread_([this] { Watch(); }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Watchdog::Watch() {
  uint64_t last = pc::ClockProgress();
  int still = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, kCheckEvery, [this] { return stop_; })) {
    uint64_t progress = pc::ClockProgress();
    bool in_host = g_host_work.load(std::memory_order_relaxed) > 0;
    still = progress == last && !in_host ? still + 1 : 0;
    last = progress;
    if (still >= kStillChecks) {
      // The terminal first, so that the message is seen; the output files finished.
      SayLastWords();
      std::fprintf(stderr,
                   "qvmod: the PC's clock has stood still for 5 s: the program is in a loop "
                   "that touches nothing of the PC\n");
      std::fflush(stderr);
      std::_Exit(kWatchdogExitCode);
    }
  }
}

}  // namespace host
