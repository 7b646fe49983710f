/*
 * Carries out single register accesses as a select followed by a data transfer. PairBegin reports
 * whether interrupts were on and PairEnd turns them on only in that case, so these calls can be
 * used inside a handler or a longer stretch with interrupts off.
 */
#include "ultrasound/gf1_transfer.h"

#include "platform/core/cpu.h"
#include "platform/core/ports.h"
#include "ultrasound/gf1_registers.h"

namespace {

bool PairBegin() {
  bool Enabled = pc::InterruptsEnabled();
  pc::DisableInterrupts();
  return Enabled;
}

void PairEnd(bool Enabled) {
  if (Enabled) pc::EnableInterrupts();
}

}  // namespace

void GUS_WriteReg8(uint8_t Reg, uint8_t Value) {
  bool Enabled = PairBegin();
  pc::OutB(GUSRegPort, Reg);
  pc::OutB(GUSDataHiPort, Value);
  PairEnd(Enabled);
}

void GUS_WriteReg16(uint8_t Reg, uint16_t Value) {
  bool Enabled = PairBegin();
  pc::OutB(GUSRegPort, Reg);
  pc::OutW(GUSDataLoPort, Value);
  PairEnd(Enabled);
}

uint8_t GUS_ReadReg8(uint8_t Reg) {
  bool Enabled = PairBegin();
  pc::OutB(GUSRegPort, Reg);
  uint8_t Value = pc::InB(GUSDataHiPort);
  PairEnd(Enabled);
  return Value;
}

uint16_t GUS_ReadReg16(uint8_t Reg) {
  bool Enabled = PairBegin();
  pc::OutB(GUSRegPort, Reg);
  uint16_t Value = pc::InW(GUSDataLoPort);
  PairEnd(Enabled);
  return Value;
}

void GUS_WriteReg8Twice(uint8_t Reg, uint8_t Value) {
  GUS_WriteReg8(Reg, Value);
  // The delays fall between the two pairs, so this function does not itself hold interrupts off
  // while the card settles.
  GUS_Delay();
  GUS_Delay();
  GUS_WriteReg8(Reg, Value);
}

void GUS_WriteReg16Twice(uint8_t Reg, uint16_t Value) {
  GUS_WriteReg16(Reg, Value);
  GUS_Delay();
  GUS_Delay();
  GUS_WriteReg16(Reg, Value);
}
