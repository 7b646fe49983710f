// Terminal input decoded into PC keys: the usual byte sequences of terminals, and the
// kitty keyboard protocol with its presses, repeats and releases.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys/pc_keys.h"

namespace host {

using HostClock = std::chrono::steady_clock;

// A lone Esc is the Esc key once this long has passed without the rest of a sequence.
constexpr std::chrono::milliseconds kEscTimeout{30};

enum class KeyEventType { kPress, kRepeat, kRelease };

struct TerminalInput {
  enum Kind {
    kKey,
    kUserBreak,     // Ctrl-C, when the kitty protocol reports it as a key
    kKittyFlags,    // the answer to CSI ? u
    kAttributes,    // the answer to the primary device attributes query
    kDirectColour,  // the answer to the colour query: the terminal keeps 24-bit colours
  } kind = kKey;
  PcKey key;
  KeyEventType type = KeyEventType::kPress;
  // Without the kitty protocol the modifiers come with the key and must be made up.
  bool shift = false, alt = false, ctrl = false;
  static TerminalInput Of(Kind kind) {
    TerminalInput in;
    in.kind = kind;
    return in;
  }
  friend bool operator==(const TerminalInput&, const TerminalInput&) = default;
};

// The colour query: a background in 24-bit colour, then the question what it is (DECRQSS).
// A terminal that keeps 24-bit colours answers with the same three numbers.
constexpr char kColourQuery[] = "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";

class TerminalKeyDecoder {
 public:
  // The kitty protocol's codes: key numbers, and modifier keys reported on their own.
  void SetKitty(bool on) { kitty_ = on; }
  bool Kitty() const { return kitty_; }

  void Feed(std::string_view bytes, HostClock::time_point now, std::vector<TerminalInput>& out);
  // A lone Esc whose timeout has passed becomes the Esc key.
  void Expire(HostClock::time_point now, std::vector<TerminalInput>& out);
  // When Expire has something to do; nothing when no Esc waits.
  std::optional<HostClock::time_point> Deadline() const;

 private:
  void Decode(bool flush, std::vector<TerminalInput>& out);
  // Returns the bytes the sequence at the start of s takes, 0 when it is incomplete.
  size_t DecodeEscape(std::string_view s, bool flush, std::vector<TerminalInput>& out);
  void Csi(std::string_view params, char final_byte, std::vector<TerminalInput>& out);
  // The answer to the colour query, 0 when it is incomplete; nothing when s is not one.
  std::optional<size_t> ColourAnswer(std::string_view s, bool flush,
                                     std::vector<TerminalInput>& out);
  void Character(unsigned code, bool alt, bool ctrl, bool shift, KeyEventType type,
                 std::vector<TerminalInput>& out);

  bool kitty_ = false;
  std::string pending_;
  HostClock::time_point esc_at_{};
};

}  // namespace host
