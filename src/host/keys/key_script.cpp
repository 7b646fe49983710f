/*
 * Translates between key scripts and PC scan bytes. ParseKeyScript splits the text into
 * SECONDS:KEY words, finds each chord's keys, writes out their make and break bytes and sorts
 * these by time; ScheduleKeyEvents then puts them on the PC's clock, where they pass through
 * FeedScanByte. KeyScriptName goes the other way for the recorder, and the names it gives are ones
 * FindKey reads back.
 */
#include "host/keys/key_script.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <optional>

#include "host/base/seconds_text.h"
#include "host/keys/key_recorder.h"
#include "host/keys/pc_keys.h"

namespace host {

namespace {

struct KeyName {
  const char* name;
  PcKey key;
};

// The named keys; letters, digits and F1..F12 are found from their characters.
constexpr KeyName kNamedKeys[] = {
    {"Esc", pc_keys::kEsc},
    {"Enter", pc_keys::kEnter},
    {"Up", pc_keys::kUp},
    {"Down", pc_keys::kDown},
    {"Left", pc_keys::kLeft},
    {"Right", pc_keys::kRight},
    {"PgUp", pc_keys::kPgUp},
    {"PgDn", pc_keys::kPgDn},
    {"Home", pc_keys::kHome},
    {"End", pc_keys::kEnd},
    {"Ins", pc_keys::kIns},
    {"Del", pc_keys::kDel},
    {"KpPlus", pc_keys::kKpPlus},
    {"KpMinus", pc_keys::kKpMinus},
    {"Space", pc_keys::kSpace},
    {"Tab", pc_keys::kTab},
    {"Backspace", pc_keys::kBackspace},
    {"LShift", pc_keys::kLeftShift},
    {"RShift", pc_keys::kRightShift},
    {"Ctrl", pc_keys::kLeftCtrl},
    {"Alt", pc_keys::kLeftAlt},
    {"RCtrl", pc_keys::kRightCtrl},
    {"RAlt", pc_keys::kRightAlt},
};

// Keys that chord with another: the left ones of each.
constexpr KeyName kModifiers[] = {
    {"Shift", pc_keys::kLeftShift},
    {"Ctrl", pc_keys::kLeftCtrl},
    {"Alt", pc_keys::kLeftAlt},
};

// How long a key stays down when the script gives neither '+' nor '-' before it.
constexpr pc::Time kTap = pc::Seconds(0.040);

// Names match exactly, case included: "Esc" is found, "esc" is not.
template <size_t N>
std::optional<PcKey> Find(const KeyName (&table)[N], const std::string& name) {
  for (const KeyName& k : table) {
    if (name == k.name) return k.key;
  }
  return std::nullopt;
}

// A key by its scan code in hex: "#1C", or "#E01C" for a grey one.
std::optional<PcKey> ScanCodeKey(const std::string& name) {
  // '#' and two digits, or '#' and four: other lengths are no scan code.
  if (name.size() != 3 && name.size() != 5) return std::nullopt;
  if (name[0] != '#' || name.find_first_not_of("0123456789ABCDEFabcdef", 1) != std::string::npos) {
    return std::nullopt;
  }
  const unsigned long code = std::stoul(name.substr(1), nullptr, 16);
  // Four digits must begin with the prefix: #E01C gives E01Ch, whose high byte is E0h, while #1D1C
  // is refused.
  if (name.size() == 5 && code >> 8 != kGreyPrefix) return std::nullopt;
  // 60h would break as E0h, the prefix: no key has it.
  const unsigned long make = code & 0xFF;
  // The make code must leave bit 7 free, as Add sets that bit for the break.
  if (make == 0 || make >= kBreakBit || make == (kGreyPrefix & ~kBreakBit)) return std::nullopt;
  return PcKey{uint8_t(make), name.size() == 5};
}

std::optional<PcKey> FindKey(const std::string& name) {
  if (auto named = Find(kNamedKeys, name)) return named;
  if (auto scanned = ScanCodeKey(name)) return scanned;
  if (name.size() == 1 &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
    // Scripts write letters as capitals, but the key is looked up by the small letter; the shift
    // flag of the answer is dropped, so "X" is the bare key and Shift must be written as a
    // modifier.
    char typed = name[0] >= 'A' && name[0] <= 'Z' ? char(name[0] - 'A' + 'a') : name[0];
    if (auto key = KeyOfCharacter(typed)) return key->key;
  }
  for (int n = 1; n <= 12; ++n) {
    if (name == "F" + std::to_string(n)) return pc_keys::FunctionKey(n);
  }
  return std::nullopt;
}

void Add(std::vector<KeyEvent>& out, pc::Time at, PcKey key, bool release) {
  // A grey key's prefix goes before its break as well as its make: Up is E0h 48h down and E0h C8h
  // up.
  if (key.grey) out.push_back({at, kGreyPrefix});
  out.push_back({at, uint8_t(release ? key.make | kBreakBit : key.make)});
}

}  // namespace

// Tries the forms in the order of readability, with hex last as it fits any key. A keypad plus
// becomes "KpPlus" and never "+", which the parser would take for a press mark or a chord's joint.
std::string KeyScriptName(PcKey key) {
  for (const KeyName& k : kNamedKeys) {
    if (k.key == key) return k.name;
  }
  for (char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789")) {
    if (KeyOfCharacter(c)->key == key) return std::string(1, char(std::toupper(c)));
  }
  for (int n = 1; n <= 12; ++n) {
    if (pc_keys::FunctionKey(n) == key) return "F" + std::to_string(n);
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, key.grey ? "#E0%02X" : "#%02X", key.make);
  return hex;
}

bool ParseKeyScript(const std::string& script, std::vector<KeyEvent>& events, std::string& error) {
  std::vector<KeyEvent> out;
  size_t pos = 0;
  while (true) {
    size_t start = script.find_first_not_of(" \t\r\n", pos);
    if (start == std::string::npos) break;
    // Only a '#' that starts a word opens a comment; in "2:#1C" it follows the colon and names a
    // scan code.
    if (script[start] == '#') {  // a comment, to the end of its line
      pos = script.find('\n', start);
      if (pos == std::string::npos) break;
      continue;
    }
    size_t end = script.find_first_of(" \t\r\n", start);
    if (end == std::string::npos) end = script.size();
    std::string word = script.substr(start, end - start);
    pos = end;

    auto fail = [&](const std::string& why) {
      error = "--keys: " + why + " in '" + word + "' (expected SECONDS:KEY)";
      return false;
    };
    size_t colon = word.find(':');
    if (colon == std::string::npos) return fail("no ':'");
    pc::Time at = 0;
    if (!ParseSeconds(word.substr(0, colon), at)) return fail("bad time");
    std::string keys = word.substr(colon + 1);
    // Without a mark the word is a whole tap, press and release; a leading '+' keeps only the
    // press and '-' only the release.
    bool press = true, release = true;
    if (!keys.empty() && (keys[0] == '+' || keys[0] == '-')) {
      press = keys[0] == '+';
      release = keys[0] == '-';
      keys.erase(0, 1);
    }

    std::vector<PcKey> chord;
    size_t from = 0;
    while (true) {
      size_t plus = keys.find('+', from);
      std::string name =
          keys.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
      // Catches "2:" and "2:+" as well as a chord that ends in its '+', such as "2:Alt+".
      if (name.empty()) return fail("missing key name");
      bool last = plus == std::string::npos;
      // Every name before the last must be a modifier, and the last any key. "Shift" is thus known
      // only inside a chord; alone the key is "LShift" or "RShift".
      std::optional<PcKey> key = last ? FindKey(name) : Find(kModifiers, name);
      if (!key) return fail((last ? "unknown key name '" : "unknown modifier '") + name + "'");
      chord.push_back(*key);
      if (last) break;
      from = plus + 1;
    }

    if (press) {
      for (PcKey key : chord) Add(out, at, key, false);
    }
    if (release) {
      // Keys come up in the reverse order, so the modifier outlasts its key: "9:Alt+X" gives 38h
      // 2Dh at 9 s and ADh B8h at 9.04 s.
      pc::Time up = press ? at + kTap : at;
      for (auto it = chord.rbegin(); it != chord.rend(); ++it) Add(out, up, *it, true);
    }
  }
  // Words may come in any order and taps may overlap, so the bytes are sorted as a whole. The sort
  // must be stable: bytes of equal time keep their order, which holds a grey prefix to its code
  // and a modifier ahead of its key.
  std::stable_sort(out.begin(), out.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.at < b.at; });
  // The caller's events change only when the whole script is good.
  events = std::move(out);
  return true;
}

void ScheduleKeyEvents(const std::vector<KeyEvent>& events) {
  std::vector<std::pair<pc::Time, std::function<void()>>> timed;
  timed.reserve(events.size());
  for (const KeyEvent& e : events) {
    // The byte is copied into the callback, which may run after events is gone.
    uint8_t byte = e.scan_byte;
    timed.emplace_back(e.at, [byte] { FeedScanByte(byte); });
  }
  pc::ScheduleInOrder(std::move(timed));
}

}  // namespace host
