/*
 * Drives the voices of the GF1 chip by turning volumes, rates and card addresses into register
 * words. GUS_SetPorts must have derived the ports from the board's base, and GUS_SelectVoice must
 * have picked the voice, before a voice operation means anything. CurVoice mirrors that choice and
 * indexes LastVolume, from which a stopped voice gets its loudness back on start. Reading or
 * setting voice control also halts the volume ramp, so a ramp has to be set going after those
 * calls.
 */
#include "ultrasound/gf1_registers.h"

#include "platform/core/cpu.h"
#include "platform/core/ports.h"
#include "ultrasound/gf1_transfer.h"

uint16_t GUSBase;
uint16_t GUSIrq;
uint16_t GUSStatusPort;
uint16_t GUSTimerCtrlPort;
uint16_t GUSTimerDataPort;
uint16_t GUSIrqDmaPort;
uint16_t GUSMidiCtrlPort;
uint16_t GUSMidiDataPort;
uint16_t GUSVoicePort;
uint16_t GUSRegPort;
uint16_t GUSDataLoPort;
uint16_t GUSDataHiPort;
uint16_t GUSDRAMPort;

uint8_t CurVoice;
uint8_t ActiveVoices;
uint8_t LastVolume[32];
pc::Volatile<uint16_t> MasterVolume;
uint8_t MixImage;

// The volume register is logarithmic, so halving the index from 64 to 32 only lowers the word from
// FFF0h to EF00h.
const uint16_t VolumeTable[65] = {
    0x0000, 0xB000, 0xB800, 0xBC00, 0xBE00, 0xC000, 0xC400, 0xC800, 0xCC00, 0xD000, 0xD200,
    0xD400, 0xD600, 0xD800, 0xDA00, 0xDC00, 0xDE00, 0xE000, 0xE100, 0xE200, 0xE300, 0xE400,
    0xE500, 0xE600, 0xE700, 0xE800, 0xE900, 0xEA00, 0xEB00, 0xEC00, 0xED00, 0xEE00, 0xEF00,
    0xF080, 0xF100, 0xF180, 0xF200, 0xF280, 0xF300, 0xF380, 0xF400, 0xF480, 0xF500, 0xF580,
    0xF600, 0xF680, 0xF700, 0xF780, 0xF800, 0xF880, 0xF900, 0xF980, 0xFA00, 0xFA80, 0xFB00,
    0xFB80, 0xFC00, 0xFC80, 0xFD00, 0xFD80, 0xFE00, 0xFE80, 0xFF00, 0xFF80, 0xFFF0};

// Indexed by ActiveVoices - 13, for 14 to 32 voices: the more voices run, the lower the chip's
// output rate and the smaller the divisor.
const uint8_t RateDivisor[19] = {43, 40, 37, 35, 33, 31, 30, 28, 27, 26,
                                 25, 24, 23, 22, 21, 20, 20, 19, 18};

namespace {

constexpr uint8_t kMaxVolumeIndex = 64;  // trackers clamp louder sample volumes the same way

uint8_t ClampedIndex(uint8_t Index) { return Index > kMaxVolumeIndex ? kMaxVolumeIndex : Index; }

// The mask keeps the index inside the 32 entries even while CurVoice still holds its start value
// 255.
void RememberIndex(uint8_t Index) { LastVolume[CurVoice & 0x1F] = Index; }

// Splits a card address over two registers: the bits from 7 up, then the low 7 bits at the top of
// the second word. 12345h becomes 0246h and 8A00h; GUS_GetPosition joins them the same way.
void SetAddress(uint8_t HighReg, uint32_t Address) {
  GUS_WriteReg16(HighReg, uint16_t(Address >> 7));
  GUS_WriteReg16(uint8_t(HighReg + 1), uint16_t((Address & 0x7F) << 9));
}

}  // namespace

void GusRegistersStart() {
  GUS_SetPorts(0);
  GUSIrq = 0;
  CurVoice = 255;
  ActiveVoices = 13;
  for (uint8_t& V : LastVolume) V = 0;
  MasterVolume.Set(100);
  MixImage = 0;
}

void GUS_SetPorts(uint16_t P) {
  GUSBase = P;
  GUSStatusPort = uint16_t(P + 0x006);
  GUSTimerCtrlPort = uint16_t(P + 0x008);
  GUSTimerDataPort = uint16_t(P + 0x009);
  GUSIrqDmaPort = uint16_t(P + 0x00B);
  GUSMidiCtrlPort = uint16_t(P + 0x100);
  GUSMidiDataPort = uint16_t(P + 0x101);
  GUSVoicePort = uint16_t(P + 0x102);
  GUSRegPort = uint16_t(P + 0x103);
  GUSDataLoPort = uint16_t(P + 0x104);
  GUSDataHiPort = uint16_t(P + 0x105);
  GUSDRAMPort = uint16_t(P + 0x107);
}

// With interrupts off, a handler cannot run between the port write and the update of CurVoice and
// find the two disagreeing.
void GUS_SelectVoice(uint8_t Voice) {
  pc::DisableInterrupts();
  pc::OutB(GUSVoicePort, Voice);
  CurVoice = Voice;
  pc::EnableInterrupts();
}

void GUS_SetFrequency(uint16_t Freq) { GUS_WriteReg16(0x01, Freq); }

void GUS_SetFrequencyHz(uint16_t Hz) {
  // ActiveVoices must be 13 to 31 here. At 13 the divisor is 43, so 22050 Hz gives 512.
  uint16_t Value = uint16_t(Hz / RateDivisor[ActiveVoices - 13]);
  GUS_WriteReg16Twice(0x01, Value);
}

void GUS_SetPosition(uint32_t Address) { SetAddress(0x0A, Address); }
void GUS_SetLoopStart(uint32_t Address) { SetAddress(0x02, Address); }
void GUS_SetLoopEnd(uint32_t Address) { SetAddress(0x04, Address); }

uint32_t GUS_GetPosition() {
  uint32_t High = GUS_ReadReg16(0x8A);
  uint32_t Low = GUS_ReadReg16(0x8B);
  return High * 128 + (Low >> 9);
}

void GUS_SetVolume(uint8_t Index, bool Remember) {
  Index = ClampedIndex(Index);
  GUS_WriteReg16(0x09, VolumeTable[Index]);
  if (Remember) RememberIndex(Index);
}

void GUS_SetVolumeScaled(uint8_t Index, bool Remember) {
  Index = ClampedIndex(Index);
  // The product needs 32 bits: FFF0h at 50 percent is 3276000, which divides to 7FF8h.
  // MasterVolume must not exceed 100, or the result may not fit the 16-bit register.
  uint32_t Product = uint32_t(VolumeTable[Index]) * MasterVolume;
  GUS_WriteReg16(0x09, uint16_t(Product / 100));
  // The unscaled index is kept, so a later scaled start applies MasterVolume once, not twice.
  if (Remember) RememberIndex(Index);
}

uint8_t GUS_GetVoiceControl() {
  uint8_t Value = GUS_ReadReg8(0x80);
  GUS_StopRamp();
  return Value;
}

void GUS_StopRamp() {
  uint8_t Value = GUS_ReadReg8(0x8D);
  // Sets the two stop bits and clears bit 5, the ramp's interrupt enable.
  GUS_WriteReg8(0x0D, uint8_t((Value | 0x03) & 0xDF));
}

void GUS_SetVoiceControl(uint8_t Value) {
  GUS_WriteReg8Twice(0x00, Value);
  GUS_GetVoiceControl();
}

void GUS_StopVoice() {
  // Silenced before it stops, without touching LastVolume, so that GUS_StartVoice can restore the
  // old level.
  GUS_SetVolume(0, false);
  uint8_t Control = GUS_GetVoiceControl();
  GUS_SetVoiceControl(uint8_t((Control | 0x02) & 0xDF));
}

void GUS_StartVoice(bool Scaled) {
  uint8_t Control = GUS_GetVoiceControl();
  // Clears only the two stop bits; loop and direction settings survive.
  GUS_SetVoiceControl(Control & 0xFC);
  if (Scaled)
    GUS_SetVolumeScaled(LastVolume[CurVoice & 0x1F], false);
  else
    GUS_SetVolume(LastVolume[CurVoice & 0x1F], false);
}

void GUS_SetPan(uint8_t Pan) { GUS_WriteReg8(0x0C, Pan); }

void GUS_SetRampRate(uint8_t Rate, uint8_t Scale) {
  // Rate must stay within 0 to 63, as Scale takes the top two bits: scale 2 with rate 10 gives
  // 138.
  GUS_WriteReg8Twice(0x06, uint8_t(Scale * 64 + Rate));
}

void GUS_SetRampLimits(uint8_t Start, uint8_t End) {
  GUS_WriteReg8(0x07, Start);
  GUS_WriteReg8(0x08, End);
}

void GUS_SetRampControl(uint8_t Value) { GUS_WriteReg8Twice(0x0D, Value); }
