/*
 * Turns a script of words such as 1.5:Enter into scan bytes with virtual times, then puts those
 * bytes on the PC's clock. Parsing looks each name up in one of two fixed tables, expands the word
 * into make and break bytes and at the end sorts them all by time. Scheduling is a separate call
 * that feeds one byte to the keyboard controller per event, so a script can be checked in full
 * before anything reaches the clock.
 */
#include "host/key_script.h"

#include <algorithm>
#include <cstddef>

#include "host/seconds_text.h"
#include "platform/keyboard_controller.h"

namespace host {

namespace {

struct KeyName {
  const char* name;
  // Kept without the break bit; Add sets bit 7 for a release.
  uint8_t make;
  bool grey;  // sent with the E0h prefix
};

// PC make codes (scan code set 1); a break is the make code with bit 7 set.
constexpr KeyName kKeys[] = {
    {"Esc", 0x01, false},     {"1", 0x02, false},      {"2", 0x03, false},
    {"3", 0x04, false},       {"4", 0x05, false},      {"5", 0x06, false},
    {"6", 0x07, false},       {"7", 0x08, false},      {"8", 0x09, false},
    {"9", 0x0A, false},       {"0", 0x0B, false},      {"Backspace", 0x0E, false},
    {"Tab", 0x0F, false},     {"Q", 0x10, false},      {"W", 0x11, false},
    {"E", 0x12, false},       {"R", 0x13, false},      {"T", 0x14, false},
    {"Y", 0x15, false},       {"U", 0x16, false},      {"I", 0x17, false},
    {"O", 0x18, false},       {"P", 0x19, false},      {"Enter", 0x1C, false},
    {"A", 0x1E, false},       {"S", 0x1F, false},      {"D", 0x20, false},
    {"F", 0x21, false},       {"G", 0x22, false},      {"H", 0x23, false},
    {"J", 0x24, false},       {"K", 0x25, false},      {"L", 0x26, false},
    {"Z", 0x2C, false},       {"X", 0x2D, false},      {"C", 0x2E, false},
    {"V", 0x2F, false},       {"B", 0x30, false},      {"N", 0x31, false},
    {"M", 0x32, false},       {"Space", 0x39, false},  {"F1", 0x3B, false},
    {"F2", 0x3C, false},      {"F3", 0x3D, false},     {"F4", 0x3E, false},
    {"F5", 0x3F, false},      {"F6", 0x40, false},     {"F7", 0x41, false},
    {"F8", 0x42, false},      {"F9", 0x43, false},     {"F10", 0x44, false},
    {"F11", 0x57, false},     {"F12", 0x58, false},    {"KpMinus", 0x4A, false},
    {"KpPlus", 0x4E, false},  {"Home", 0x47, true},    {"Up", 0x48, true},
    {"PgUp", 0x49, true},     {"Left", 0x4B, true},    {"Right", 0x4D, true},
    {"End", 0x4F, true},      {"Down", 0x50, true},    {"PgDn", 0x51, true},
    {"Ins", 0x52, true},      {"Del", 0x53, true},
};

// Keys that chord with another: the left ones of each.
constexpr KeyName kModifiers[] = {
    {"Shift", 0x2A, false},
    {"Ctrl", 0x1D, false},
    {"Alt", 0x38, false},
};

constexpr uint8_t kGreyPrefix = 0xE0;
constexpr uint8_t kBreakBit = 0x80;
constexpr pc::Time kTap = pc::Seconds(0.040);

// The pointer returned leads into a constexpr table, so it stays valid for the whole run. Names
// must match exactly, case included: "q" does not find "Q".
template <size_t N>
const KeyName* Find(const KeyName (&table)[N], const std::string& name) {
  for (const KeyName& k : table) {
    if (name == k.name) return &k;
  }
  return nullptr;
}

// Appends one or two events with the same time. Releasing Up gives E0h and then 48h | 80h = C8h;
// nothing may come between the two, or the prefix would apply to another key.
void Add(std::vector<KeyEvent>& out, pc::Time at, const KeyName& key, bool release) {
  if (key.grey) out.push_back({at, kGreyPrefix});
  out.push_back({at, uint8_t(release ? key.make | kBreakBit : key.make)});
}

}  // namespace

// Collects into a local vector and moves it out at the end, so a malformed script leaves events as
// it was. A blank script succeeds and gives an empty list.
bool ParseKeyScript(const std::string& script, std::vector<KeyEvent>& events, std::string& error) {
  std::vector<KeyEvent> out;
  size_t pos = 0;
  while (true) {
    size_t start = script.find_first_not_of(" \t\n", pos);
    if (start == std::string::npos) break;
    size_t end = script.find_first_of(" \t\n", start);
    if (end == std::string::npos) end = script.size();
    std::string word = script.substr(start, end - start);
    pos = end;

    auto fail = [&](const std::string& why) {
      error = "--keys: " + why + " in '" + word + "' (expected SECONDS:KEY)";
      return false;
    };
    // The first colon divides the word; a second one stays in the key part and fails the name
    // lookup.
    size_t colon = word.find(':');
    if (colon == std::string::npos) return fail("no ':'");
    pc::Time at = 0;
    if (!ParseSeconds(word.substr(0, colon), at)) return fail("bad time");
    std::string keys = word.substr(colon + 1);
    bool press = true, release = true;
    // A leading sign picks half of a tap: +Down only presses, -Down only releases. It is removed
    // here because any later plus joins the names of a chord.
    if (!keys.empty() && (keys[0] == '+' || keys[0] == '-')) {
      press = keys[0] == '+';
      release = keys[0] == '-';
      keys.erase(0, 1);
    }

    std::vector<const KeyName*> chord;
    size_t from = 0;
    // In Alt+X the last name comes from kKeys and those before it from kModifiers, so a modifier
    // cannot stand alone here. A trailing plus leaves an empty name and is refused.
    while (true) {
      size_t plus = keys.find('+', from);
      std::string name = keys.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
      if (name.empty()) return fail("missing key name");
      bool last = plus == std::string::npos;
      const KeyName* key = last ? Find(kKeys, name) : Find(kModifiers, name);
      if (!key) return fail((last ? "unknown key name '" : "unknown modifier '") + name + "'");
      chord.push_back(key);
      if (last) break;
      from = plus + 1;
    }

    if (press) {
      for (const KeyName* key : chord) Add(out, at, *key, false);
    }
    if (release) {
      pc::Time up = press ? at + kTap : at;
      // Breaks go in reverse, so the modifiers outlast the key. 9:Alt+X gives 38h, 2Dh at 9 s and
      // ADh, B8h at 9.04 s.
      for (auto it = chord.rbegin(); it != chord.rend(); ++it) Add(out, up, **it, true);
    }
  }
  // Words may be out of order or overlap, as when one key's break falls after the next key's make.
  // Stability keeps each E0h next to its code and a chord in its order, since these share one
  // time.
  std::stable_sort(out.begin(), out.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.at < b.at; });
  events = std::move(out);
  return true;
}

void ScheduleKeyEvents(const std::vector<KeyEvent>& events) {
  for (const KeyEvent& e : events) {
    // Copied into the lambda, which then does not depend on the vector still being there when its
    // time comes.
    uint8_t byte = e.scan_byte;
    pc::ScheduleAt(e.at, [byte] { pc::TheKeyboardController().Feed(byte); });
  }
}

}  // namespace host
