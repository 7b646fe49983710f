// The program's own keyboard handler, its key tables and its key buffer.
#pragma once

#include <cstdint>

#include "platform/volatile.h"

extern pc::Volatile<uint8_t> KeyDown[128];
extern pc::Volatile<uint8_t> QuitFlag;
// All modules read key codes through these.
extern bool (*KeyPressedProc)();
extern uint8_t (*ReadKeyProc)();

void InitKeyboard();
void RestoreInt9();
