#include "platform/devices/keyboard_controller.h"

#include "platform/devices/pic.h"

namespace pc {

bool KeyboardController::Claims(uint16_t port) const { return port == 0x60 || port == 0x64; }

uint8_t KeyboardController::In8(uint16_t port) {
  if (port == 0x64) return full_ ? 0x01 : 0x00;
  uint8_t v = data_;
  if (full_) {
    full_ = false;
    LatchNext();
  }
  return v;
}

void KeyboardController::Out8(uint16_t, uint8_t) {}

void KeyboardController::Feed(uint8_t scan_byte) {
  queue_.push_back(scan_byte);
  if (!full_) LatchNext();
}

void KeyboardController::LatchNext() {
  if (queue_.empty()) return;
  data_ = queue_.front();
  queue_.pop_front();
  full_ = true;
  ThePic().Raise(1);
}

}  // namespace pc
