// Installers of devices and services still being built; each moves to its own file.
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/ems_driver.h"
#include "platform/gf1.h"
#include "platform/vga.h"

namespace pc {

void InstallBios(const MachineSettings&) {}
void InstallVga(const MachineSettings&) {}
void InstallDos(const MachineSettings&) {}
void InstallEms(const MachineSettings&) {}
void InstallGf1(const MachineSettings&) {}

}  // namespace pc
