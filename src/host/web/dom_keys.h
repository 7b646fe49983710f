// Keys of a web page's key events, by their `code` (the key's place on the keyboard).
#pragma once

#include <optional>
#include <string_view>

#include "host/keys/pc_keys.h"

namespace host {

// The PC's key at a key event's code; nothing for keys the PC does not have. As in the
// window, the main keyboard's +, = and - are the keypad's (key is the event's `key`).
std::optional<PcKey> KeyOfDomCode(std::string_view code, std::string_view key);

}  // namespace host
