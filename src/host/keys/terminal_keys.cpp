/*
 * Decodes a terminal's byte stream into key events and the terminal's own answers. Feed appends to
 * pending_ and Decode uses up what is complete: plain bytes go to Character, and escape sequences
 * through DecodeEscape to Csi, ColourAnswer or LetterKey. An unfinished sequence stays in pending_
 * until more bytes come or Expire finds it too old and forces a reading, which is how a lone Esc
 * becomes a key. With kitty_ set, modifiers are left off the events, since they arrive as keys of
 * their own.
 */
#include "host/keys/terminal_keys.h"

#include <cstdlib>

namespace host {

namespace {

constexpr char kEscByte = 0x1B;

// Keys the kitty protocol numbers beyond Unicode: the keypad, modifiers and locks.
struct KittyCode {
  unsigned code;
  PcKey key;
};

// The keypad has two sets of numbers, with and without Num Lock, and both lead to the same key:
// 57399 and 57425 each give 52h. Its codes are not grey, save for '/' and Enter, which sets them
// apart from the cursor block.
constexpr KittyCode kKittyCodes[] = {
    {57358, {0x3A}},
    {57359, {0x46}},
    {57360, {0x45}},
    {57399, {0x52}},
    {57400, {0x4F}},
    {57401, {0x50}},
    {57402, {0x51}},
    {57403, {0x4B}},
    {57404, {0x4C}},
    {57405, {0x4D}},
    {57406, {0x47}},
    {57407, {0x48}},
    {57408, {0x49}},
    {57409, {0x53}},
    {57410, {0x35, true}},
    {57411, {0x37}},
    {57412, {0x4A}},
    {57413, {0x4E}},
    {57414, {0x1C, true}},
    {57417, {0x4B}},
    {57418, {0x4D}},
    {57419, {0x48}},
    {57420, {0x50}},
    {57421, {0x49}},
    {57422, {0x51}},
    {57423, {0x47}},
    {57424, {0x4F}},
    {57425, {0x52}},
    {57426, {0x53}},
    {57441, pc_keys::kLeftShift},
    {57442, pc_keys::kLeftCtrl},
    {57443, pc_keys::kLeftAlt},
    {57447, pc_keys::kRightShift},
    {57448, pc_keys::kRightCtrl},
    {57449, pc_keys::kRightAlt},
};

// CSI number ~: the editing and function keys.
struct TildeCode {
  unsigned number;
  PcKey key;
};

// Terminals differ over Home and End, so 1 and 7 both mean Home, 4 and 8 both End. The F-key
// numbers have gaps at 16 and 22.
constexpr TildeCode kTildeCodes[] = {
    {1, pc_keys::kHome},
    {2, pc_keys::kIns},
    {3, pc_keys::kDel},
    {4, pc_keys::kEnd},
    {5, pc_keys::kPgUp},
    {6, pc_keys::kPgDn},
    {7, pc_keys::kHome},
    {8, pc_keys::kEnd},
    {11, pc_keys::FunctionKey(1)},
    {12, pc_keys::FunctionKey(2)},
    {13, pc_keys::FunctionKey(3)},
    {14, pc_keys::FunctionKey(4)},
    {15, pc_keys::FunctionKey(5)},
    {17, pc_keys::FunctionKey(6)},
    {18, pc_keys::FunctionKey(7)},
    {19, pc_keys::FunctionKey(8)},
    {20, pc_keys::FunctionKey(9)},
    {21, pc_keys::FunctionKey(10)},
    {23, pc_keys::kF11},
    {24, pc_keys::kF12},
};

// The final letters of CSI and SS3 sequences for cursor, Home, End and F1..F4.
std::optional<PcKey> LetterKey(char final_byte) {
  switch (final_byte) {
    case 'A':
      return pc_keys::kUp;
    case 'B':
      return pc_keys::kDown;
    case 'C':
      return pc_keys::kRight;
    case 'D':
      return pc_keys::kLeft;
    case 'H':
      return pc_keys::kHome;
    case 'F':
      return pc_keys::kEnd;
    case 'P':
      return pc_keys::FunctionKey(1);
    case 'Q':
      return pc_keys::FunctionKey(2);
    case 'R':
      return pc_keys::FunctionKey(3);
    case 'S':
      return pc_keys::FunctionKey(4);
    default:
      return std::nullopt;
  }
}

// "a:b;c" as numbers per field and sub-field; missing ones are 0.
std::vector<std::vector<unsigned>> Fields(std::string_view params) {
  // Starts with one field of one number, so back() is always there: "97;5:3" gives {97} and {5,
  // 3}, and an empty string gives {0}.
  std::vector<std::vector<unsigned>> fields(1, std::vector<unsigned>(1, 0));
  for (char c : params) {
    if (c == ';') {
      fields.emplace_back(1, 0);
    } else if (c == ':') {
      fields.back().push_back(0);
    } else if (c >= '0' && c <= '9') {
      fields.back().back() = fields.back().back() * 10 + unsigned(c - '0');
    }
  }
  return fields;
}

unsigned Field(const std::vector<std::vector<unsigned>>& f, size_t i, size_t sub,
               unsigned otherwise) {
  // A zero counts as left out, since Fields stores 0 for a missing number.
  if (i >= f.size() || sub >= f[i].size() || f[i][sub] == 0) return otherwise;
  return f[i][sub];
}

// The SGR parameters of a DECRQSS answer keep the query's colour: 48;2;1;2;3, or with colons
// and a colour space, 48:2::1:2:3.
bool KeepsQueryColour(std::string_view params) {
  std::vector<std::string_view> numbers;
  size_t at = 0;
  // The bound includes the end itself, so that an empty last number counts too; the step past it
  // then ends the loop.
  while (at <= params.size()) {
    size_t end = std::min(params.find_first_of(";:", at), params.size());
    numbers.push_back(params.substr(at, end - at));
    at = end + 1;
  }
  for (size_t i = 0; i + 4 < numbers.size(); ++i) {
    if (numbers[i] != "48" || numbers[i + 1] != "2") continue;
    auto rgb_at = [&](size_t k) {
      return k + 2 < numbers.size() && numbers[k] == "1" && numbers[k + 1] == "2" &&
             numbers[k + 2] == "3";
    };
    // The colour follows the 2 directly in 48;2;1;2;3, and one place later in 48:2::1:2:3, where
    // the empty colour space takes a slot.
    if (rgb_at(i + 2) || rgb_at(i + 3)) return true;
  }
  return false;
}

}  // namespace

void TerminalKeyDecoder::Feed(std::string_view bytes, HostClock::time_point now,
                              std::vector<TerminalInput>& out) {
  bool was_waiting = !pending_.empty();
  pending_.append(bytes);
  Decode(false, out);
  // The time is that of the first wait: further bytes of a sequence already waiting do not put off
  // its deadline.
  if (!pending_.empty() && !was_waiting) esc_at_ = now;
}

void TerminalKeyDecoder::Expire(HostClock::time_point now, std::vector<TerminalInput>& out) {
  if (!pending_.empty() && now - esc_at_ >= kEscTimeout) Decode(true, out);
}

// The moment from which Expire will act; nothing while no bytes wait.
std::optional<HostClock::time_point> TerminalKeyDecoder::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  return esc_at_ + kEscTimeout;
}

// Without flush it stops at an unfinished sequence and keeps it for the next bytes. With flush
// DecodeEscape always uses at least one byte, so pending_ ends up empty.
void TerminalKeyDecoder::Decode(bool flush, std::vector<TerminalInput>& out) {
  size_t used = 0;
  while (used < pending_.size()) {
    unsigned char c = uint8_t(pending_[used]);
    if (c == kEscByte) {
      size_t n = DecodeEscape(std::string_view(pending_).substr(used), flush, out);
      if (n == 0) break;
      used += n;
      continue;
    }
    ++used;
    if (c >= 0x80) continue;  // no PC key types anything beyond ASCII
    // KeyOfCharacter knows Enter as '\r'; a '\n' left as it is would be read as Ctrl-J below.
    if (c == '\n') c = '\r';
    // Control bytes are letters with Ctrl: 18h becomes 'a' + 24 - 1 = 'x'. Enter, Tab and
    // Backspace share that range but are keys themselves, and 0 is left for KeyOfCharacter to
    // refuse.
    bool ctrl = c < 0x20 && c != '\r' && c != '\t' && c != 0x08 && c != 0;
    Character(ctrl ? 'a' + c - 1 : c, false, ctrl, false, KeyEventType::kPress, out);
  }
  pending_.erase(0, used);
}

// Returns how many bytes of s it used, or 0 when it needs more.
size_t TerminalKeyDecoder::DecodeEscape(std::string_view s, bool flush,
                                        std::vector<TerminalInput>& out) {
  if (s.size() == 1) {
    if (!flush) return 0;
    Character(kEscByte, false, false, false, KeyEventType::kPress, out);
    return 1;
  }
  if (s[1] == '[') {
    size_t i = 2;
    while (i < s.size() && uint8_t(s[i]) >= 0x20 && uint8_t(s[i]) <= 0x3F) ++i;
    if (i == s.size()) return flush ? s.size() : 0;  // a torn sequence is dropped
    // Bytes 20h to 3Fh are parameters, and the first one outside that range ends the sequence and
    // tells its kind.
    Csi(s.substr(2, i - 2), s[i], out);
    return i + 1;
  }
  // Asked before the Alt reading at the end, because ESC P begins both a colour answer and Alt-P.
  if (std::optional<size_t> n = ColourAnswer(s, flush, out)) return *n;
  if (s[1] == 'O') {
    if (s.size() < 3) {
      if (!flush) return 0;
      // ESC O opens an SS3 sequence; when nothing follows in time, it was Alt with a capital O.
      Character('O', true, false, false, KeyEventType::kPress, out);
      return 2;
    }
    if (std::optional<PcKey> key = LetterKey(s[2])) out.push_back({TerminalInput::kKey, *key});
    return 3;
  }
  if (s[1] == kEscByte) {
    Character(kEscByte, false, false, false, KeyEventType::kPress, out);
    // Only the first Esc is used, as the second may begin a sequence of its own.
    return 1;
  }
  // A terminal sends Alt with a character as ESC before it, so ESC x is Alt-X.
  Character(uint8_t(s[1]), true, false, false, KeyEventType::kPress, out);
  return 2;
}

std::optional<size_t> TerminalKeyDecoder::ColourAnswer(std::string_view s, bool flush,
                                                       std::vector<TerminalInput>& out) {
  // ESC P, then 1$r (valid) or 0$r; Alt-P typed by hand has no such tail.
  constexpr std::string_view kValid = "\x1bP1$r", kInvalid = "\x1bP0$r", kEnd = "\x1b\\";
  // Compares only as much of the opening as has arrived: nullopt means this is no colour answer, 0
  // that it still may be one.
  std::string_view head = s.substr(0, kValid.size());
  if (head != kValid.substr(0, head.size()) && head != kInvalid.substr(0, head.size()))
    return std::nullopt;
  if (head.size() < kValid.size()) {
    // Time is up with the opening incomplete, so the bytes are typed keys and the caller reads ESC
    // P as Alt-P.
    if (flush) return std::nullopt;
    return 0;
  }
  size_t end = s.find(kEnd, head.size());
  if (end == std::string_view::npos) return flush ? s.size() : 0;  // a torn answer is dropped
  std::string_view body = s.substr(head.size(), end - head.size());
  if (head == kValid && !body.empty() && body.back() == 'm' &&
      KeepsQueryColour(body.substr(0, body.size() - 1))) {
    out.push_back(TerminalInput::Of(TerminalInput::kDirectColour));
  }
  // The answer is used up whatever it says, so that its text is not taken for typing.
  return end + kEnd.size();
}

void TerminalKeyDecoder::Csi(std::string_view params, char final_byte,
                             std::vector<TerminalInput>& out) {
  // A '?' marks the terminal's replies to queries, never a key.
  if (!params.empty() && params[0] == '?') {
    if (final_byte == 'u') out.push_back(TerminalInput::Of(TerminalInput::kKittyFlags));
    if (final_byte == 'c') out.push_back(TerminalInput::Of(TerminalInput::kAttributes));
    return;
  }
  // Parameters that open with '<', '=', '>' or a byte below '0' belong to other reports, such as
  // mouse events, whose final letters could pass for keys.
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return;
  auto fields = Fields(params);
  unsigned number = Field(fields, 0, 0, 1);
  // Modifiers are sent as their bits plus one: in "97;5:3u" the 5 gives 4, which is Ctrl, and the
  // 3 makes it a release of 'a'. A missing field counts as 1, no modifiers.
  unsigned mods = Field(fields, 1, 0, 1) - 1;
  unsigned event = Field(fields, 1, 1, 1);
  KeyEventType type = event == 2   ? KeyEventType::kRepeat
                      : event == 3 ? KeyEventType::kRelease
                                   : KeyEventType::kPress;
  bool shift = mods & 1, alt = mods & 2, ctrl = mods & 4;
  std::optional<PcKey> key;
  if (final_byte == 'u') {
    for (const KittyCode& k : kKittyCodes) {
      if (k.code == number) key = k.key;
    }
    if (!key) {
      // A number outside the table is the character's own code.
      Character(number, alt, ctrl, shift, type, out);
      return;
    }
  } else if (final_byte == '~') {
    for (const TildeCode& t : kTildeCodes) {
      if (t.number == number) key = t.key;
    }
  } else {
    key = LetterKey(final_byte);
  }
  if (!key) return;
  TerminalInput in{TerminalInput::kKey, *key, type};
  // LiveKeys::Event takes no modifiers, so they matter only to a tap.
  if (!kitty_) {
    in.shift = shift;
    in.alt = alt;
    in.ctrl = ctrl;
  }
  out.push_back(in);
}

void TerminalKeyDecoder::Character(unsigned code, bool alt, bool ctrl, bool shift,
                                   KeyEventType type, std::vector<TerminalInput>& out) {
  // Ctrl-C becomes a break request once per press, and its repeats and releases are swallowed.
  // Without kitty_ it goes on as C with ctrl set.
  if (kitty_ && ctrl && code == 'c') {
    if (type == KeyEventType::kPress) out.push_back(TerminalInput::Of(TerminalInput::kUserBreak));
    return;
  }
  // Must come before the cast to char below, which would cut 131h down to 31h and type a '1'.
  if (code >= 0x80) return;
  // The kitty protocol names a key by its unshifted character.
  if (kitty_ && shift && code == '=') code = '+';
  std::optional<TypedKey> typed = KeyOfCharacter(char(code));
  if (!typed) return;
  TerminalInput in{TerminalInput::kKey, typed->key, type};
  if (!kitty_) {
    // A capital arrives as a bare character, so its Shift comes from the layout: 'A' is the A key
    // with shift set.
    in.shift = shift || typed->shift;
    in.alt = alt;
    in.ctrl = ctrl;
  }
  out.push_back(in);
}

}  // namespace host
