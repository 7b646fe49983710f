// Installers of devices and services still being built; each moves to its own file.
#include "platform/dos.h"

namespace pc {

void InstallDos(const MachineSettings&) {}

}  // namespace pc
