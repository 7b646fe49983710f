// Installers of devices and services still being built; each moves to its own file.
#include "platform/dos.h"
#include "platform/gf1.h"

namespace pc {

void InstallDos(const MachineSettings&) {}
void InstallGf1(const MachineSettings&) {}

}  // namespace pc
