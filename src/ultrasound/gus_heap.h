// The GUSHEAP module: hands out blocks of card memory, never crossing a 256 KB bank.
#pragma once

#include <cstdint>

#include "platform/core/memory.h"

struct __attribute__((packed)) GUSBlock {
  uint32_t Address;  // card address of the first byte: Bank × 262144 + Offset
  int32_t Offset;    // within the bank
  uint8_t Bank;
  int32_t Size;
};
static_assert(sizeof(GUSBlock) == 13);
static_assert(__builtin_offsetof(GUSBlock, Offset) == 4);
static_assert(__builtin_offsetof(GUSBlock, Bank) == 8);
static_assert(__builtin_offsetof(GUSBlock, Size) == 9);

// One free piece of a bank; GUS_FreeList holds 1024 of them, numbered from 1.
struct __attribute__((packed)) GUSFreeEntry {
  uint8_t Bank;
  int32_t Start;
  int32_t Size;
};
static_assert(sizeof(GUSFreeEntry) == 9);

constexpr uint16_t GUSFreeListEntries = 1024;
constexpr int32_t GUSBankSize = 262144;

extern uint16_t CurBank;
extern int32_t CurOffset;
extern uint16_t BankCount;
extern int32_t GUS_MemAvail;
extern pc::FarPtr GUS_FreeList;  // 9216 bytes on the conventional heap
extern uint16_t FreeCount;
extern uint8_t TableAllocated;

// Entry I (1..FreeCount) of the free list.
GUSFreeEntry& GUS_FreeEntry(uint16_t I);

void GusHeapStart();  // the module's start: chains its exit procedure
void GUS_HeapInit(uint16_t SizeKB);
void GUS_Alloc(GUSBlock& B, int32_t Size);
void GUS_Free(GUSBlock& B);
int32_t GUS_MaxAvail();
void GUS_HeapDone();
