// Chip-wide operations: the settle delay, active voices, card memory, probe, size and reset.
#include "platform/core/cpu.h"
#include "platform/core/ports.h"
#include "ultrasound/gf1_registers.h"
#include "ultrasound/gf1_transfer.h"

namespace {

constexpr uint16_t kDelayPort = 0x300;
constexpr uint16_t kLowestBase = 210;  // decimal: any base from D2h up passes

bool BoardConfigured() { return GUSBase >= kLowestBase; }

// Addressing and the data byte run with interrupts off, as one select-and-transfer.
bool AddressDRAM(uint32_t Address) {
  // The state found here goes back to the caller for DRAMDone, so code already running with
  // interrupts off does not get them turned on.
  bool Enabled = pc::InterruptsEnabled();
  pc::DisableInterrupts();
  pc::OutB(GUSRegPort, 0x43);
  // Register 0x43 takes the low 16 bits and 0x44 the bits above: address 0x4ABCD goes out as
  // 0xABCD and 0x04.
  pc::OutW(GUSDataLoPort, uint16_t(Address));
  pc::OutB(GUSRegPort, 0x44);
  pc::OutB(GUSDataHiPort, uint8_t(Address >> 16));
  return Enabled;
}

void DRAMDone(bool Enabled) {
  if (Enabled) pc::EnableInterrupts();
}

// The test overwrites the byte at Address, so it must run before samples are loaded.
bool AnswersAt(uint32_t Address) {
  GUS_PokeDRAM(Address, 0xAA);
  return GUS_PeekDRAM(Address) == 0xAA;
}

// The reads are made for their effect on the card; the values are dropped.
void ClearPendingConditions() {
  GUS_ReadReg8(0x41);
  GUS_ReadReg8(0x49);
  GUS_ReadReg8(0x8F);
}

}  // namespace

void GUS_Delay() {
  for (int I = 0; I < 7; ++I) pc::InB(kDelayPort);
}

void GUS_SetActiveVoices(uint8_t Voices) {
  if (!BoardConfigured()) return;
  int8_t Signed = int8_t(Voices);
  // The comparison is signed: a request of 200 reads as -56 and ends at 13, not at 31.
  if (Signed < 13) Signed = 13;
  if (Signed > 31) Signed = 31;
  ActiveVoices = uint8_t(Signed);
  GUS_WriteReg8(0x0E, uint8_t(ActiveVoices | 0xC0));
}

uint8_t GUS_PeekDRAM(uint32_t Address) {
  bool Enabled = AddressDRAM(Address);
  uint8_t Value = pc::InB(GUSDRAMPort);
  DRAMDone(Enabled);
  return Value;
}

void GUS_PokeDRAM(uint32_t Address, uint8_t Value) {
  bool Enabled = AddressDRAM(Address);
  pc::OutB(GUSDRAMPort, Value);
  DRAMDone(Enabled);
}

void GUS_UploadBlock(pc::FarPtr Source, uint32_t Address, uint16_t Count) {
  uint32_t From = Source.Linear();
  for (uint32_t I = 0; I < Count; ++I) {
    GUS_PokeDRAM(Address + I, *pc::LinearPtr(From + I));
  }
}

uint8_t GUS_ProbeDRAM() {
  GUS_WriteReg8(0x4C, 1);
  GUS_Delay();
  GUS_Delay();
  GUS_PokeDRAM(0, 0xAA);
  // The second byte differs so that a bus merely echoing the last value written returns 0x55 and
  // fails the test.
  GUS_PokeDRAM(1, 0x55);
  uint8_t Value = GUS_PeekDRAM(0);
  GUS_WriteReg8(0x4C, 0);
  uint8_t Result = Value == 0xAA ? 1 : 0;
  GUS_WriteReg8(0x4C, 1);
  return Result;
}

// Tests the first byte of each further 256 KB bank and stops at the first that does not answer, so
// banks count only when contiguous.
uint16_t GUS_DRAMSize() {
  if (!BoardConfigured()) return 0;
  if (!AnswersAt(0x40000)) return 256;
  if (!AnswersAt(0x80000)) return 512;
  if (!AnswersAt(0xC0000)) return 768;
  return 1024;
}

void GUS_Reset() {
  if (!BoardConfigured()) return;
  pc::OutB(GUSBase, 0x4A);
  GUS_WriteReg8(0x4C, 0);
  GUS_Delay();
  GUS_Delay();
  GUS_WriteReg8(0x4C, 7);
  GUS_Delay();
  GUS_Delay();
  GUS_WriteReg8(0x41, 0);
  GUS_WriteReg8(0x45, 0);
  GUS_WriteReg8(0x49, 0);
  ActiveVoices = 31;
  GUS_WriteReg8(0x0E, 0x1F);
  pc::InB(GUSStatusPort);
  ClearPendingConditions();
  for (uint8_t Voice = 0; Voice < 32; ++Voice) {
    // The setters below act on the selected voice, so the selection comes first in each pass.
    GUS_SelectVoice(Voice);
    GUS_SetVoiceControl(0x03);
    // Remembering 0 also clears the voice's LastVolume entry; a later GUS_StartVoice stays silent
    // until a new volume is remembered.
    GUS_SetVolume(0, true);
    GUS_SetRampControl(0x03);
    GUS_SetPan(7);
  }
  ClearPendingConditions();
  GUS_WriteReg8(0x4C, 7);
  pc::OutB(GUSBase, 0x4D);
  MixImage = 0x4D;
}

void GUS_VoiceOff(uint8_t Voice) {
  if (!BoardConfigured()) return;
  GUS_SelectVoice(Voice);
  GUS_StopVoice();
}
