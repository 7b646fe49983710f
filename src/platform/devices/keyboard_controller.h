// The keyboard controller: scan bytes from the host appear one at a time at port 60h,
// each with its IRQ 1. It adds what the keyboard itself sends around a grey key pressed
// with Shift held (Num Lock off): a Shift release before it, a Shift press after it.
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
  void Queue(uint8_t byte);
  void LatchNext();
  std::deque<uint8_t> queue_;
  bool after_prefix_ = false;    // the last byte fed was E0h
  uint8_t shifts_held_ = 0;      // bit 0 left Shift, bit 1 right Shift
  uint8_t shifts_released_ = 0;  // those the keyboard released for a grey key
  uint8_t data_ = 0;
  bool full_ = false;
};

KeyboardController& TheKeyboardController();

}  // namespace pc
