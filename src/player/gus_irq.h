// The handler of the card's own interrupt line, with its installation and removal.
#pragma once

#include <cstdint>

#include "platform/core/cpu.h"

extern pc::FarPtr OldGUSVector;

void GusIrqStart();  // program-start values
// Hooks and unmasks line Irq (0..15); the result is the card's IRQ latch code for it.
uint8_t GUS_InstallIRQ(uint8_t Irq);
void GUS_RemoveIRQ();
void GUS_IRQHandler(pc::Regs&);
