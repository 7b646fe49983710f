// Tells the times a real-time run need not keep pace: the program busy on its own work
// (starting up, loading a song) with the card silent. A program that waits for the user
// polls its keyboard or waits for the timer, and one that plays a song polls where it is:
// they load the variables they share with their interrupt handlers many times a frame.
#pragma once

#include <cstdint>

#include "platform/core/clock.h"

namespace host {

// Fewer loads than this in a run's refresh period, no wait and every voice stopped: busy.
constexpr uint64_t kWaitingLoads = 64;
// A song's first row comes this soon after its player starts to wait: six ticks of 19 ms.
// Its silence until then is not waited for either, unless a voice starts first.
constexpr pc::Time kFirstRowWithin = pc::Seconds(0.125);

class BusyWatch {
 public:
  BusyWatch();  // after the PC is booted
  // Whether the program was busy since the last call, or is still within kFirstRowWithin
  // of busy with no voice started.
  bool Busy();

 private:
  uint64_t loads_;
  uint64_t waits_;
  bool after_busy_ = false;
  pc::Time busy_until_ = 0;
};

}  // namespace host
