// The conventional heap of the run-time, in the PC's memory below A000:0000. Blocks are
// rounded to 8 bytes and free neighbours merge.
#pragma once

#include <cstdint>
#include <source_location>

#include "platform/core/memory.h"

namespace pc {

void HeapInit(uint32_t base_linear, uint32_t size);
// Run-time error 203 when the request cannot be met.
FarPtr GetMem(uint32_t size, std::source_location at = std::source_location::current());
// Null when the request cannot be met.
FarPtr TryGetMem(uint32_t size);
void FreeMem(FarPtr p, uint32_t size);
uint32_t MemAvail();  // total free bytes
uint32_t MaxAvail();  // largest free block

}  // namespace pc
