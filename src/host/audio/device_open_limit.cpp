#include "host/audio/device_open_limit.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/core/clock.h"

namespace host {

namespace {

// How often the wait looks for the user break.
constexpr auto kLookEvery = std::chrono::milliseconds(20);

// Shared by the caller and the opening thread, which may outlive the caller's wait.
struct Opening {
  std::mutex mutex;
  std::condition_variable done_wake;
  bool done = false, abandoned = false;
  std::unique_ptr<AudioStream> device;
  std::string why;
};

}  // namespace

std::unique_ptr<AudioStream> OpenWithin(DeviceOpen open, std::chrono::milliseconds limit,
                                        std::string& why) {
  auto opening = std::make_shared<Opening>();
  std::thread([opening, open = std::move(open)] {
    std::string reason;
    std::unique_ptr<AudioStream> device = open(reason);
    std::lock_guard<std::mutex> lock(opening->mutex);
    if (opening->abandoned) return;  // device, if any, closes here
    opening->device = std::move(device);
    opening->why = reason;
    opening->done = true;
    opening->done_wake.notify_one();
  }).detach();
  auto give_up = std::chrono::steady_clock::now() + limit;
  std::unique_lock<std::mutex> lock(opening->mutex);
  while (!opening->done) {
    if (pc::UserBreakRequested()) {
      why = "the user break came first";
    } else if (std::chrono::steady_clock::now() >= give_up) {
      why = "no answer within " + std::to_string(limit.count() / 1000) + " s";
    } else {
      opening->done_wake.wait_for(lock, kLookEvery);
      continue;
    }
    opening->abandoned = true;
    return nullptr;
  }
  why = opening->why;
  return std::move(opening->device);
}

}  // namespace host
