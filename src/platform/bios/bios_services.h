// The BIOS's services, each placing its handlers in the ROM and setting its vectors.
#pragma once

#include <cstdint>

#include "platform/core/machine.h"

namespace pc {

constexpr uint16_t kRomHandlersOff = 0xE000;  // the services' entry points: E000h + 10h x vector

inline FarPtr RomEntry(uint8_t vector) {
  return FarPtr{uint16_t(kRomHandlersOff + vector * 0x10), kBiosRomSeg};
}

// Places fn in the ROM as the handler of vector n.
void InstallRomHandler(uint8_t n, NativeCode fn);

void InstallVideoServices(const MachineSettings& settings);  // INT 10h
void InstallKeyboardServices();                              // INT 09h, INT 16h
void InstallTimerServices();                                 // INT 08h, INT 15h
void InstallMouseDriver(const MachineSettings& settings);    // INT 33h

}  // namespace pc
