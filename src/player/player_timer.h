// The player's INT 08h handler, which turns timer interrupts into ticks and ticks into rows.
#pragma once

#include <cstdint>

#include "platform/core/cpu.h"

constexpr uint16_t InterruptsPerTick = 19;
constexpr uint16_t ChainDivisor = 1;

extern pc::FarPtr PrevInt08;

void PlayerStart();  // program-start values of the whole player
void InitPlayer();
void DonePlayer();
void PlayerTimerHandler(pc::Regs&);
