// Expanded memory: the virtual screen and the EMS heap.
#pragma once

#include <cstdint>

#include "platform/core/memory.h"

struct __attribute__((packed)) EMSBlock {
  pc::FarPtr address;
  uint8_t where;  // 0 conventional, 1 EMS
  uint16_t bank;
  uint16_t offset;
  uint16_t size;
};
static_assert(sizeof(EMSBlock) == 11);

extern pc::FarPtr VirtualScreen;
// The bank now mapped into the page frame, FFFFh for none, and the heap's handle.
extern uint16_t MappedBank;
extern uint16_t Handle;

void EMMInit();  // the module's start routine
bool EMMDetect();
void EMMGetVersion();
void EMMGetPageFrame();
void EMMGetPageCounts(uint16_t& Unallocated, uint16_t& Total);
void EMMAllocPages(uint16_t Pages);
void EMMFreePages(uint16_t Handle);
void EMMMapBank(uint16_t Bank);
// The same map call with its status left in LastStatus and not checked, as the drawing
// routines make it.
void EMMRequestBankMap(uint16_t Bank);
void EMMHeapCreate(uint16_t Wanted, uint16_t Minimum);
void EMMAlloc(EMSBlock& Block);
int32_t EMMAvail();
void EMMHeapDone();
