// A line of text built in place and then written in one go, as a program builds a string
// before it writes it: pieces, numbers right-aligned in a width, bytes as hexadecimal.
// At most 255 characters, as a length-byte string; what goes beyond is cut.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/rtl/pstring.h"

namespace pc {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

namespace detail {
inline uint64_t g_text_line_versions = 0;
}

class TextLine {
 public:
  static constexpr size_t kMax = 255;

  void Add(std::string_view s) {
    if (s.size() <= kSlack) {
      // Into the slack, then cut: a size the compiler knows is stored at once.
      Store(s.data(), s.size());
      return;
    }
    const size_t n = s.size() < kMax - len_ ? s.size() : kMax - len_;
    std::memcpy(chars_ + len_, s.data(), n);
    len_ += n;
    Changed();
  }
  // A short string's whole storage is copied, a fixed size; the slack takes what lies
  // beyond its length.
  template <size_t N>
  void Add(const PString<N>& s) {
    if constexpr (N <= kSlack) {
      const size_t at = len_;
      std::memcpy(chars_ + at, s.chars, N);
      len_ = Cut(at + s.len);
      Changed();
    } else {
      Add(s.View());
    }
  }
  // A number right-aligned in width with blanks in front; a wider number takes its room.
  void AddNumber(uint32_t value, size_t width) {
    char text[kSlack];
    char* p = text + sizeof(text);
    do {
      *--p = char('0' + value % 10);
      value /= 10;
    } while (value != 0);
    const size_t n = size_t(text + sizeof(text) - p);
    if (width > n) AddBlanks(width - n);
    Add(std::string_view(p, n));
  }
  void AddHex(uint8_t b) {
    const char two[2] = {kHexDigits[b >> 4], kHexDigits[b & 0x0F]};
    Store(two, 2);
  }
  // Blanks up to a length of n.
  void PadTo(size_t n) {
    if (n > len_) AddBlanks(n - len_);
  }

  std::string_view View() const { return std::string_view(chars_, len_); }
  size_t Length() const { return len_; }
  // Each content a line takes on has a number of its own, which its copies share: a line
  // that shows the same number holds the same text.
  uint64_t Version() const { return version_; }

 private:
  static constexpr size_t kSlack = 32;
  static size_t Cut(size_t n) { return n < kMax ? n : kMax; }
  void Changed() { version_ = ++detail::g_text_line_versions; }
  // n of at most kSlack characters.
  void Store(const char* s, size_t n) {
    const size_t at = len_;
    std::memcpy(chars_ + at, s, n);
    len_ = Cut(at + n);
    Changed();
  }
  void AddBlanks(size_t n) {
    n = n < kMax - len_ ? n : kMax - len_;
    std::memset(chars_ + len_, ' ', n);
    len_ += n;
    Changed();
  }

  uint64_t version_ = ++detail::g_text_line_versions;
  size_t len_ = 0;
  char chars_[kMax + kSlack];
};

}  // namespace pc
