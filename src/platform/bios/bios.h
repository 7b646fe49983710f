// The BIOS: its data area, its interrupt services and its own handlers.
#pragma once

#include "platform/core/machine.h"

namespace pc {

// The data area at 0040:0000, the ROM's handlers on every vector, and the mouse driver
// when settings.mouse.
void InstallBios(const MachineSettings& settings);

// The ROM's bare IRET, where every vector without a service of its own points.
constexpr FarPtr kBiosIret{0xFF53, kBiosRomSeg};

}  // namespace pc
