/*
 * Finds the US-layout key behind a character and sends a key's make or break, prefix included,
 * through FeedScanByte, so that the recorder sees these bytes too.
 */
#include "host/keys/pc_keys.h"

#include <cstring>

#include "host/keys/key_recorder.h"

namespace host {

namespace {

// The US layout's rows: the characters of consecutive make codes, unshifted and shifted.
struct KeyRow {
  // The make code of the first character in both strings; each next character is one higher, so
  // the strings must line up.
  uint8_t first_make;
  const char* normal;
  const char* shifted;
};

constexpr KeyRow kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

void Feed(PcKey key, uint8_t byte) {
  if (key.grey) FeedScanByte(kGreyPrefix);
  FeedScanByte(byte);
}

}  // namespace

std::optional<TypedKey> KeyOfCharacter(char c) {
  // These go first because the rows also hold '+', '-' and '*', and would give the main block's
  // keys.
  switch (c) {
    case '+':
      return TypedKey{pc_keys::kKpPlus};
    case '-':
      return TypedKey{pc_keys::kKpMinus};
    case '*':
      return TypedKey{pc_keys::kKpStar};
    case ' ':
      return TypedKey{pc_keys::kSpace};
    case '\r':
      return TypedKey{pc_keys::kEnter};
    case '\t':
      return TypedKey{pc_keys::kTab};
    case 0x1B:
      return TypedKey{pc_keys::kEsc};
    case 0x08:
    case 0x7F:
      return TypedKey{pc_keys::kBackspace};
    default:
      break;
  }
  // strchr also finds a string's closing zero: 0 would match the end of the first row, 02h + 12 =
  // 0Eh, which is Backspace.
  if (c == 0) return std::nullopt;
  for (const KeyRow& row : kRows) {
    // 'e' stands at 2 in the row from 10h, so its make code is 12h.
    if (const char* p = std::strchr(row.normal, c))
      return TypedKey{{uint8_t(row.first_make + (p - row.normal))}};
    if (const char* p = std::strchr(row.shifted, c)) {
      return TypedKey{{uint8_t(row.first_make + (p - row.shifted))}, true};
    }
  }
  return std::nullopt;
}

void FeedMake(PcKey key) { Feed(key, key.make); }
void FeedBreak(PcKey key) { Feed(key, uint8_t(key.make | kBreakBit)); }

}  // namespace host
