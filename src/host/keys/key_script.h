// Key scripts (--keys): key names at virtual times become PC scan bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/keys/pc_keys.h"
#include "platform/core/clock.h"

namespace host {

// One scan byte for the keyboard controller at a virtual time from program start.
struct KeyEvent {
  pc::Time at = 0;
  uint8_t scan_byte = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Parses a script such as "1.5:Enter 3:PgDn 4:+Down 4.6:-Down 9:Alt+X". Returns false
// with a one-line reason in error when the script is malformed.
bool ParseKeyScript(const std::string& script, std::vector<KeyEvent>& events, std::string& error);

// A key's name in a script: its name, letter, digit or F-key, else its scan code in hex
// ("#2B", "#E035" for a grey key), which the script reads back.
std::string KeyScriptName(PcKey key);

// Puts the events on the PC's clock, feeding the keyboard controller.
void ScheduleKeyEvents(const std::vector<KeyEvent>& events);

}  // namespace host
