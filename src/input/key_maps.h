// Key codes by scan code, for a key pressed without and with Shift; 0 = no code.
#pragma once

#include <cstdint>

extern const uint8_t NormalKeyMap[128];
extern const uint8_t ShiftKeyMap[128];
