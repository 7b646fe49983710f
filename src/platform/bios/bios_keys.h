// The BIOS's key words (scan code << 8 | character) of the US layout, by make code.
#pragma once

#include <cstdint>

namespace pc {

struct ScanKey {
  uint16_t normal, shift, ctrl, alt;  // 0: the combination gives no key
};

constexpr int kScanKeyCount = 0x59;
extern const ScanKey kScanKeys[kScanKeyCount];

// Letters follow Caps Lock; the keypad's digit keys follow Num Lock.
constexpr bool IsLetterKey(uint8_t scan) {
  return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
         (scan >= 0x2C && scan <= 0x32);
}
constexpr bool IsKeypadDigitKey(uint8_t scan) {
  return scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E;
}

}  // namespace pc
