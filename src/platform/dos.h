// DOS on INT 21h, on the host's file system.
#pragma once

#include "platform/machine.h"

namespace pc {

void InstallDos(const MachineSettings& settings);

}  // namespace pc
