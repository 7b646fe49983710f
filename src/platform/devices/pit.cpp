/*
 * Keeps a periodic timer going as a chain of scheduled events: Start sets the first, and each Tick
 * sets the next before it requests the interrupt. The second of two writes to port 40h loads the
 * new divisor and restarts the period.
 */
#include "platform/devices/pit.h"

#include "platform/devices/pic.h"

namespace pc {

Pit::Pit() { Start(); }

// The pending event captures this, so it must not outlive the object.
Pit::~Pit() { Cancel(next_); }

bool Pit::Claims(uint16_t port) const { return port == 0x40 || port == 0x43; }

uint8_t Pit::In8(uint16_t port) {
  if (port != 0x40) return 0xFF;
  // The count as it runs down through the period (read-back without latching).
  Time period = Time(divisor_) * kUnitsPerPitClock;
  Time into = (Now() - period_start_) % period;
  return uint8_t((period - into) / kUnitsPerPitClock);
}

void Pit::Out8(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    if ((value >> 6) == 0) {
      mode_ = value;
      expect_high_ = false;
    }
    return;
  }
  if (!expect_high_) {
    low_ = value;
    expect_high_ = true;
    return;
  }
  expect_high_ = false;
  uint32_t d = uint32_t(low_) | (uint32_t(value) << 8);
  divisor_ = d == 0 ? 65536 : d;
  Start();
}

void Pit::Start() {
  Cancel(next_);
  period_start_ = Now();
  next_ = ScheduleAt(period_start_ + Time(divisor_) * kUnitsPerPitClock, [this] { Tick(); });
}

void Pit::Tick() {
  ++ticks_;
  // Stepping from the due time, not from Now(), keeps a late tick from delaying those after it.
  period_start_ += Time(divisor_) * kUnitsPerPitClock;
  next_ = ScheduleAt(period_start_ + Time(divisor_) * kUnitsPerPitClock, [this] { Tick(); });
  ThePic().Raise(0);
}

}  // namespace pc
