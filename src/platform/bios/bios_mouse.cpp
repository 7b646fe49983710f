#include "platform/bios/bios_services.h"

namespace pc {

namespace {

// Only the reset: a driver with a two-button mouse.
void MouseDriver(Regs& r) {
  if (r.ax == 0x0000) {
    r.ax = 0xFFFF;
    r.bx = 2;
  }
}

}  // namespace

void InstallMouseDriver(const MachineSettings& settings) {
  // Without a mouse driver INT 33h is the ROM's bare IRET: the reset's AX = 0 comes back.
  if (settings.mouse) InstallRomHandler(0x33, MouseDriver);
}

}  // namespace pc
