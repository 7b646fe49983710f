// The BIOS: its data area, its interrupt services and its own handlers.
#pragma once

#include "platform/machine.h"

namespace pc {

void InstallBios(const MachineSettings& settings);

}  // namespace pc
