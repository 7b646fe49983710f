// An EMS 4.0 expanded-memory driver on INT 67h.
#pragma once

#include "platform/machine.h"

namespace pc {

void InstallEms(const MachineSettings& settings);

}  // namespace pc
