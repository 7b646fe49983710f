// Keys of the PC keyboard as the host's key sources name them, and their scan bytes.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

// A key: its make code (scan code set 1) and whether it is grey (sent after E0h).
struct PcKey {
  uint8_t make = 0;
  bool grey = false;
  friend bool operator==(const PcKey&, const PcKey&) = default;
};

namespace pc_keys {
constexpr PcKey kEsc{0x01}, kBackspace{0x0E}, kTab{0x0F}, kEnter{0x1C}, kLeftCtrl{0x1D},
    kLeftShift{0x2A}, kRightShift{0x36}, kLeftAlt{0x38}, kSpace{0x39}, kKpMinus{0x4A},
    kKpPlus{0x4E}, kKpStar{0x37};
// The letters the host's keys and the desktop's requests use.
constexpr PcKey kN{0x31}, kP{0x19}, kX{0x2D};
constexpr PcKey kRightCtrl{0x1D, true}, kRightAlt{0x38, true};
constexpr PcKey kHome{0x47, true}, kUp{0x48, true}, kPgUp{0x49, true}, kLeft{0x4B, true},
    kRight{0x4D, true}, kEnd{0x4F, true}, kDown{0x50, true}, kPgDn{0x51, true}, kIns{0x52, true},
    kDel{0x53, true};
// F1..F10 are 3Bh..44h; F11 and F12 lie apart.
constexpr PcKey kF11{0x57}, kF12{0x58};
constexpr PcKey FunctionKey(int n) {
  return n <= 10 ? PcKey{uint8_t(0x3A + n)} : n == 11 ? kF11 : kF12;
}
}  // namespace pc_keys

// A character typed on a US keyboard: its key and whether Shift is down for it. '+' and '-'
// are the keypad's, which the play loop reads.
struct TypedKey {
  PcKey key;
  bool shift = false;
};
std::optional<TypedKey> KeyOfCharacter(char c);

constexpr uint8_t kGreyPrefix = 0xE0;
constexpr uint8_t kBreakBit = 0x80;

// Hands one make or break to the keyboard controller, with the prefix of a grey key.
void FeedMake(PcKey key);
void FeedBreak(PcKey key);

}  // namespace host
