// The EMS heap's module state, shared by the driver calls and the heap.
#pragma once

#include <cstdint>

#include "platform/core/memory.h"

// The UltraSound heap has state of the same names, so this module keeps its own apart.
namespace emm {

extern bool Active;
// The four (logical page, physical page) pairs of the last bank mapped, in the PC's memory.
extern pc::FarPtr MapRequest;
extern uint8_t LastStatus;  // AH of the last EMS call
extern uint16_t PageFrame;
extern uint16_t FreePages;
extern uint16_t HeapPages;
extern uint16_t CurBank;
extern int32_t CurOffset;
extern uint8_t VersionMajor;
extern uint8_t VersionMinor;

struct __attribute__((packed)) FreeEntry {
  uint16_t bank;
  uint16_t offset;
  uint16_t size;
};
static_assert(sizeof(FreeEntry) == 6);

constexpr uint16_t FreeListEntries = 2048;
constexpr uint16_t FreeListBytes = FreeListEntries * sizeof(FreeEntry);
extern pc::FarPtr EMMFreeList;
extern uint16_t FreeCount;

// Entry i of the free list, counted from 1.
FreeEntry& FreeListEntry(uint16_t i);
void EMMStartValues();

}  // namespace emm
