/*
 * Fills the interrupt table in layers: every vector first gets the bare IRET, the spare hardware
 * lines then get handlers that only acknowledge, and the services last replace the vectors they
 * own, so InstallBios must keep its order.
 */
#include "platform/bios/bios.h"

#include "platform/bios/bios_data.h"
#include "platform/bios/bios_services.h"
#include "platform/core/ports.h"

namespace pc {

namespace {

void BareIret(Regs&) {}

// An interrupt line nothing has hooked: acknowledged, so it cannot block lower lines.
void UnexpectedMasterIrq(Regs&) { OutB(0x20, 0x20); }
void UnexpectedSlaveIrq(Regs&) {
  // The slave controller reaches the CPU through a line of the master, so both need the
  // end-of-interrupt.
  OutB(0xA0, 0x20);
  OutB(0x20, 0x20);
}

}  // namespace

void InstallRomHandler(uint8_t n, NativeCode fn) {
  PlaceCode(RomEntry(n), fn);
  SetVector(n, RomEntry(n));
}

void InstallBios(const MachineSettings& settings) {
  PlaceCode(kBiosIret, BareIret);
  for (int n = 0; n < 256; ++n) SetVector(uint8_t(n), kBiosIret);
  for (uint8_t n = 0x0A; n <= 0x0F; ++n) InstallRomHandler(n, UnexpectedMasterIrq);
  for (uint8_t n = 0x70; n <= 0x77; ++n) InstallRomHandler(n, UnexpectedSlaveIrq);

  bda::SetWord(bda::kKeyBufferStart, bda::kBufferFirst);
  bda::SetWord(bda::kKeyBufferEnd, bda::kBufferLast);
  // Head equal to tail is how the keyboard code recognises an empty buffer.
  bda::SetWord(bda::kKeyHead, bda::kBufferFirst);
  bda::SetWord(bda::kKeyTail, bda::kBufferFirst);

  InstallTimerServices();
  InstallKeyboardServices();
  InstallVideoServices(settings);
  InstallMouseDriver(settings);
}

}  // namespace pc
