// The keyboard and timing module: I/O delay, timer rate, BIOS delay, text screen clear.
#pragma once

#include <cstdint>

#include "platform/core/memory.h"
#include "platform/core/volatile.h"

extern uint16_t IOCount;
extern uint16_t IOLoops;
// The BIOS sets bit 7 of this byte when the calibration interval has passed.
extern pc::FarPtr IOFlag;
extern pc::Volatile<uint16_t> TimerRate;
extern pc::Volatile<uint16_t> TimerChainCount;

void IODelay();  // the module's start routine
void CalibrateIODelay();
// One I/O delay: an empty count-down loop of IOCount iterations (0 means 65536).
void IODelayLoop();
void SetTimer0Rate(uint16_t N);
void BiosDelay(uint16_t Ms);
void ClearTextScreen();
