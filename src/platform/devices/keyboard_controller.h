// The keyboard controller: scan bytes from the host appear one at a time at port 60h,
// each with its IRQ 1.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/core/ports.h"

namespace pc {

class KeyboardController : public PortDevice {
 public:
  bool Claims(uint16_t port) const override;
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;

  // A scan byte from the keyboard; the next waits until the last one has been read.
  void Feed(uint8_t scan_byte);
  bool Idle() const { return !full_ && queue_.empty(); }

 private:
  void LatchNext();
  std::deque<uint8_t> queue_;
  uint8_t data_ = 0;
  bool full_ = false;
};

KeyboardController& TheKeyboardController();

}  // namespace pc
