// The frame limiter on INT 08h and its two frame clocks.
#pragma once

#include <cstdint>

#include "platform/core/cpu.h"
#include "platform/core/volatile.h"

constexpr uint16_t TimerMultiplier = 55;
extern pc::Volatile<uint8_t> FrameDue;
extern pc::Volatile<uint8_t> FrameDue2;

void GraphicsStart();  // the module's start routine
void SetFrameRate(uint16_t Rate);
void SetFrameRate2(uint16_t Rate);
void FrameTimerHandler(pc::Regs&);  // INT 08h
