// A length-byte string with a maximum length that cuts on assignment.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pc {

// A length byte followed directly by N character bytes, packed so that an instance takes N + 1
// bytes and holds no terminator. Text comes in through Assign, which cuts it to N, so len exceeds
// N only if a caller writes character 0 through operator[].
template <size_t N>
struct __attribute__((packed)) PString {
  static_assert(N >= 1 && N <= 255);
  uint8_t len = 0;
  char chars[N] = {};

  PString() = default;
  PString(std::string_view s) { Assign(s); }
  PString(const char* s) { Assign(s); }
  template <size_t M>
  PString(const PString<M>& other) {
    Assign(other.View());
  }

  PString& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  PString& operator=(const char* s) {
    Assign(s);
    return *this;
  }

  void Assign(std::string_view s) {
    // The cut comes before the narrowing: with N = 8, a view of 300 characters gives 8, where
    // narrowing first would give 44.
    len = uint8_t(std::min(s.size(), N));
    // Bytes past len keep what they held before; View and the comparison stop at len.
    std::memcpy(chars, s.data(), len);
  }
  std::string_view View() const { return std::string_view(chars, len); }
  std::string Str() const { return std::string(View()); }
  size_t Length() const { return len; }
  bool Empty() const { return len == 0; }
  // Characters counted from 1, as the length byte is character 0.
  char& operator[](size_t i) { return i == 0 ? reinterpret_cast<char&>(len) : chars[i - 1]; }
  char operator[](size_t i) const { return i == 0 ? char(len) : chars[i - 1]; }
  friend bool operator==(const PString& a, std::string_view b) { return a.View() == b; }
};

}  // namespace pc
