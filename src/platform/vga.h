// The VGA: text memory at B800, mode 13h at A000, the DAC and the status port.
#pragma once

#include "platform/machine.h"

namespace pc {

void InstallVga(const MachineSettings& settings);

}  // namespace pc
