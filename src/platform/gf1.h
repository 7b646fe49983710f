// The UltraSound's GF1 synthesizer card.
#pragma once

#include "platform/machine.h"

namespace pc {

void InstallGf1(const MachineSettings& settings);

}  // namespace pc
