/*
 * Hooks the card's interrupt line and, when it fires, stops the voices and volume ramps that
 * report an interrupt. GUS_InstallIRQ keeps the old vector and the line number, which
 * GUS_RemoveIRQ needs, so removal must follow an installation. The voice selection is shared with
 * the interrupted code, so the handler saves CurVoice on entry and selects it again last.
 */
#include "player/gus_irq.h"

#include <cstring>

#include "platform/core/ports.h"
#include "ultrasound/gf1_registers.h"

pc::FarPtr OldGUSVector{};

namespace {

constexpr uint8_t IrqSourceReg = 0x8F;
constexpr uint8_t MasterMaskPort = 0x21, SlaveMaskPort = 0xA1;
constexpr uint8_t MasterCommandPort = 0x20, SlaveCommandPort = 0xA0;
constexpr uint8_t EndOfInterrupt = 0x20;

uint8_t InstalledIrq = 0;
// These flags last for one run of the handler: a voice reported again before the source register
// runs empty is not stopped twice.
uint8_t WaveSeen[32];
uint8_t RampSeen[32];

uint8_t VectorOf(uint8_t Irq) { return Irq < 8 ? uint8_t(0x08 + Irq) : uint8_t(0x70 + Irq - 8); }
uint16_t MaskPortOf(uint8_t Irq) { return Irq < 8 ? MasterMaskPort : SlaveMaskPort; }
uint8_t MaskBitOf(uint8_t Irq) { return uint8_t(1u << (Irq & 7)); }

uint8_t LatchCode(uint8_t Irq) {
  switch (Irq) {
    case 2:
      return 1;
    case 5:
      return 2;
    case 3:
      return 3;
    case 7:
      return 4;
    case 11:
      return 5;
    case 12:
      return 6;
    case 15:
      return 7;
    default:
      return 0;
  }
}

}  // namespace

void GusIrqStart() {
  OldGUSVector = pc::kNull;
  InstalledIrq = 0;
  std::memset(WaveSeen, 0, sizeof WaveSeen);
  std::memset(RampSeen, 0, sizeof RampSeen);
}

uint8_t GUS_InstallIRQ(uint8_t Irq) {
  pc::DisableInterrupts();
  InstalledIrq = Irq;
  OldGUSVector = pc::GetVector(VectorOf(Irq));
  // The vector is set before the line is unmasked, so the first interrupt let through already
  // finds this handler.
  pc::SetVector(VectorOf(Irq), pc::CodeAddress(GUS_IRQHandler));
  const uint16_t Port = MaskPortOf(Irq);
  pc::OutB(Port, uint8_t(pc::InB(Port) & ~MaskBitOf(Irq)));
  pc::EnableInterrupts();
  return LatchCode(Irq);
}

void GUS_RemoveIRQ() {
  pc::DisableInterrupts();
  pc::SetVector(VectorOf(InstalledIrq), OldGUSVector);
  const uint16_t Port = MaskPortOf(InstalledIrq);
  pc::OutB(Port, uint8_t(pc::InB(Port) | MaskBitOf(InstalledIrq)));
  pc::EnableInterrupts();
}

// Its end-of-interrupt is the only one: the old vector is not called.
void GUS_IRQHandler(pc::Regs&) {
  const uint8_t Saved = CurVoice;
  for (;;) {
    pc::OutB(GUSRegPort, IrqSourceReg);
    const uint8_t Source = pc::InB(GUSDataHiPort);
    // Both request bits are active low, so both set means nothing is pending. A source of 0x45 has
    // bit 7 clear and bit 6 set: a wave interrupt of voice 5.
    if ((Source & 0xC0) == 0xC0) break;
    const uint8_t v = Source & 0x1F;
    if ((Source & 0x80) == 0 && WaveSeen[v] == 0) {
      WaveSeen[v] = 1;
      GUS_SelectVoice(v);
      GUS_StopVoice();
    }
    if ((Source & 0x40) == 0 && RampSeen[v] == 0) {
      RampSeen[v] = 1;
      GUS_SelectVoice(v);
      GUS_StopRamp();
    }
  }
  std::memset(WaveSeen, 0, sizeof WaveSeen);
  std::memset(RampSeen, 0, sizeof RampSeen);
  if (InstalledIrq >= 8) pc::OutB(SlaveCommandPort, EndOfInterrupt);
  pc::OutB(MasterCommandPort, EndOfInterrupt);
  GUS_SelectVoice(Saved);
}
