// The 8254's channel 0: the mode byte at 43h and the divisor at 40h (low, then high).
// It raises IRQ 0 every divisor input clocks.
#pragma once

#include <cstdint>

#include "platform/core/clock.h"
#include "platform/core/ports.h"

namespace pc {

class Pit : public PortDevice {
 public:
  Pit();
  ~Pit() override;
  bool Claims(uint16_t port) const override;
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;

  // The divisor in force (0 as loaded means 65536).
  uint32_t Divisor() const { return divisor_; }
  uint8_t Mode() const { return mode_; }
  uint64_t Ticks() const { return ticks_; }

 private:
  void Start();
  void Tick();
  uint32_t divisor_ = 65536;
  uint8_t mode_ = 0x36;
  uint8_t low_ = 0;
  bool expect_high_ = false;
  uint64_t ticks_ = 0;
  EventId next_ = 0;
  Time period_start_ = 0;
};

Pit& ThePit();

}  // namespace pc
