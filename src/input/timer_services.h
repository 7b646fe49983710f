// The keyboard and timing module: I/O delay, timer rate, BIOS delay, text screen clear.
#pragma once

#include <cstdint>

#include "platform/volatile.h"

extern uint16_t IOCount;
extern uint16_t IOLoops;
extern pc::Volatile<uint16_t> TimerRate;
extern pc::Volatile<uint16_t> TimerChainCount;

void IODelay();  // the module's start routine
void SetTimer0Rate(uint16_t N);
void BiosDelay(uint16_t Ms);
void ClearTextScreen();
