// Seconds as the command line writes them: digits with an optional fraction.
#pragma once

#include <string>

#include "platform/core/clock.h"

namespace host {

// No sign, no exponent, at most 10^9 seconds. Returns false for anything else.
bool ParseSeconds(const std::string& text, pc::Time& at);

}  // namespace host
