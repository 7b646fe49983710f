/*
 * Passes scan bytes from the host to the guest one at a time. Feed sends them through Queue, and
 * LatchNext moves the front byte into data_ and raises IRQ 1. The next byte is latched only when
 * In8 has read the last, so the guest's reads set the pace.
 */
#include "platform/devices/keyboard_controller.h"

#include "platform/devices/pic.h"

namespace pc {

bool KeyboardController::Claims(uint16_t port) const { return port == 0x60 || port == 0x64; }

uint8_t KeyboardController::In8(uint16_t port) {
  if (port == 0x64) return full_ ? 0x01 : 0x00;
  uint8_t v = data_;
  if (full_) {
    // Cleared first, since LatchNext sets it again when a byte waits; data_ was copied because
    // LatchNext overwrites it.
    full_ = false;
    LatchNext();
  }
  return v;
}

void KeyboardController::Out8(uint16_t, uint8_t) {}

namespace {

constexpr uint8_t kPrefix = 0xE0, kBreak = 0x80;
constexpr uint8_t kShiftMakes[2] = {0x2A, 0x36};  // left, right

// The grey keys for which the keyboard hides a held Shift: the navigation block and the
// keypad's slash.
bool HidesShift(uint8_t make) {
  switch (make) {
    case 0x35:
    case 0x47:
    case 0x48:
    case 0x49:
    case 0x4B:
    case 0x4D:
    case 0x4F:
    case 0x50:
    case 0x51:
    case 0x52:
    case 0x53:
      return true;
    default:
      return false;
  }
}

}  // namespace

// With left Shift held, E0 48 is queued as E0 AA E0 48, and the later E0 C8 as E0 C8 E0 2A.
void KeyboardController::Feed(uint8_t scan_byte) {
  const bool grey = after_prefix_;
  after_prefix_ = scan_byte == kPrefix;
  const uint8_t make = scan_byte & uint8_t(~kBreak);
  const bool released = scan_byte & kBreak;
  if (!grey) {
    for (int i = 0; i < 2; ++i) {
      if (make != kShiftMakes[i]) continue;
      if (released) {
        shifts_held_ &= uint8_t(~(1 << i));
        // A Shift really let go must not be pressed again when the grey key is released.
        shifts_released_ &= uint8_t(~(1 << i));
      } else {
        shifts_held_ |= uint8_t(1 << i);
      }
    }
    return Queue(scan_byte);
  }
  if (!HidesShift(make)) return Queue(scan_byte);
  if (!released) {
    // The E0h already queued prefixes the first release; each further code gets its own.
    const uint8_t hide = shifts_held_ & uint8_t(~shifts_released_);
    for (int i = 0; i < 2; ++i) {
      if (!(hide & (1 << i))) continue;
      Queue(uint8_t(kShiftMakes[i] | kBreak));
      Queue(kPrefix);
    }
    // Remembered so that a repeated make code finds nothing left to hide and passes unchanged.
    shifts_released_ |= hide;
    return Queue(scan_byte);
  }
  Queue(scan_byte);
  for (int i = 0; i < 2; ++i) {
    if (!(shifts_released_ & (1 << i))) continue;
    Queue(kPrefix);
    Queue(kShiftMakes[i]);
  }
  shifts_released_ = 0;
}

void KeyboardController::Queue(uint8_t byte) {
  queue_.push_back(byte);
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
