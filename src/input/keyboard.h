// The program's own keyboard handler, its key tables and its key buffer.
#pragma once

#include <cstdint>

#include "platform/core/cpu.h"
#include "platform/core/volatile.h"

extern pc::Volatile<uint8_t> KeyDown[128];
extern pc::Volatile<uint8_t> QuitFlag;
// All modules read key codes through these.
extern bool (*KeyPressedProc)();
extern uint8_t (*ReadKeyProc)();

// The ring buffer of key codes: empty when KeyHead = KeyTail, so it holds one code fewer
// than its slots.
constexpr uint8_t KeyBufferSize = 255;
extern uint8_t KeyBuffer[KeyBufferSize];
extern pc::Volatile<uint8_t> KeyHead;
extern pc::Volatile<uint8_t> KeyTail;

void KeyboardStartValues();       // program-start values, set by the module's start routine
void KeyboardHandler(pc::Regs&);  // INT 09h
void InitKeyboard();
void RestoreInt9();
bool BufKeyPressed();
uint8_t BufReadKey();
bool BiosKeyPressed();
uint8_t BiosReadKey();
