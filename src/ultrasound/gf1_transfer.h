// Register transfers: a register number to P+103h, then its value through P+104h or P+105h.
#pragma once

#include <cstdint>

// Each select-and-transfer pair runs with interrupts off, so that a handler selecting a
// register of its own cannot take the foreground's value.
void GUS_WriteReg8(uint8_t Reg, uint8_t Value);
void GUS_WriteReg16(uint8_t Reg, uint16_t Value);
uint8_t GUS_ReadReg8(uint8_t Reg);
uint16_t GUS_ReadReg16(uint8_t Reg);
// Written, settled with two delays, and written again.
void GUS_WriteReg8Twice(uint8_t Reg, uint8_t Value);
void GUS_WriteReg16Twice(uint8_t Reg, uint16_t Value);
