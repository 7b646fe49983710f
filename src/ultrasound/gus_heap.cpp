/*
 * Manages card memory with a frontier, CurBank and CurOffset, and a list of free pieces behind it.
 * GUS_Alloc takes the first listed piece that is large enough and moves the frontier only when
 * none fits. GUS_Free pulls the frontier back if the block ends there, and otherwise gives the
 * block to AddPiece, which joins it to its neighbours. GUS_HeapInit must come before the first
 * allocation, since it obtains the table that holds the list.
 */
#include "ultrasound/gus_heap.h"

#include <cstring>

#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "util/console_out.h"
#include "util/errors.h"

uint16_t CurBank;
int32_t CurOffset;
uint16_t BankCount;
int32_t GUS_MemAvail;
pc::FarPtr GUS_FreeList;
uint16_t FreeCount;
uint8_t TableAllocated;

namespace {

constexpr uint16_t kUnitCode = 251;
constexpr uint16_t kErrTooLarge = 23;
constexpr uint16_t kErrNoMemory = 18;
constexpr uint16_t kErrListFull = 24;
constexpr uint16_t kErrUnknown = 252;
constexpr uint16_t kMaxBanks = 4;
constexpr uint32_t kFreeListBytes = GUSFreeListEntries * sizeof(GUSFreeEntry);

pc::ExitProcedure SavedExitProc;

void RemoveEntry(uint16_t I) {
  // Closing the gap keeps the live entries at 1 to FreeCount, which the searches rely on.
  for (uint16_t J = I; J < FreeCount; ++J) GUS_FreeEntry(J) = GUS_FreeEntry(J + 1);
  std::memset(&GUS_FreeEntry(FreeCount), 0, sizeof(GUSFreeEntry));
  --FreeCount;
}

// True when the piece ends where the entry starts or starts where it ends. Banks must match,
// because a joined piece may not cross a bank.
bool Touches(const GUSFreeEntry& E, uint8_t Bank, int32_t Start, int32_t Size) {
  return E.Bank == Bank && (E.Start + E.Size == Start || Start + Size == E.Start);
}

void AddPiece(uint8_t Bank, int32_t Start, int32_t Size) {
  if (FreeCount == GUSFreeListEntries) RaiseError(kUnitCode, kErrListFull);
  for (uint16_t I = 1; I <= FreeCount; ++I) {
    GUSFreeEntry& First = GUS_FreeEntry(I);
    if (!Touches(First, Bank, Start, Size)) continue;
    // The entry lies above the piece, so its start moves down: 500 bytes at 1000 joined to an
    // entry at 1500 make it start at 1000.
    if (First.Start + First.Size != Start) First.Start = Start;
    First.Size += Size;
    // The piece may have closed the gap to a second entry.
    for (uint16_t J = I + 1; J <= FreeCount; ++J) {
      GUSFreeEntry& Second = GUS_FreeEntry(J);
      if (!Touches(Second, Bank, Start, Size)) continue;
      if (Second.Start < First.Start) First.Start = Second.Start;
      First.Size += Second.Size;
      // J is greater than I, so the removal shifts only later entries and First still refers to
      // the joined one.
      RemoveEntry(J);
      break;
    }
    return;
  }
  ++FreeCount;
  GUS_FreeEntry(FreeCount) = GUSFreeEntry{Bank, Start, Size};
}

void Place(GUSBlock& B, uint8_t Bank, int32_t Offset) {
  B.Bank = Bank;
  B.Offset = Offset;
  B.Address = uint32_t(Bank) * GUSBankSize + uint32_t(Offset);
}

void GusHeapExit() {
  pc::ExitProc = SavedExitProc;
  if (VerboseLog) ConWriteLn("Deallocated GUS Heap.", 15);
  GUS_HeapDone();
}

}  // namespace

GUSFreeEntry& GUS_FreeEntry(uint16_t I) {
  // Entries are numbered from 1, so entry 1 sits at offset 0 and entry 2 at offset 9.
  return pc::At<GUSFreeEntry>(GUS_FreeList + uint32_t(I - 1) * sizeof(GUSFreeEntry));
}

void GusHeapStart() {
  CurBank = 0;
  CurOffset = 0;
  BankCount = 0;
  GUS_MemAvail = 0;
  GUS_FreeList = pc::kNull;
  FreeCount = 0;
  TableAllocated = 0;
  SavedExitProc = pc::ExitProc;
  pc::ExitProc = GusHeapExit;
}

void GUS_HeapInit(uint16_t SizeKB) {
  FreeCount = 0;
  CurBank = 0;
  CurOffset = 0;
  GUS_MemAvail = int32_t(SizeKB) * 1024;
  BankCount = SizeKB / 256;
  ConWriteLn(NumToStr(SizeKB) + "K UltraSound memory available.", 15);
  GUS_FreeList = pc::GetMem(kFreeListBytes);
  TableAllocated = 1;
}

void GUS_Alloc(GUSBlock& B, int32_t Size) {
  B.Size = Size;
  if (Size > GUSBankSize) RaiseError(kUnitCode, kErrTooLarge);
  for (uint16_t I = 1; I <= FreeCount; ++I) {
    GUSFreeEntry& E = GUS_FreeEntry(I);
    if (E.Size < Size) continue;
    Place(B, E.Bank, E.Start);
    if (E.Size == Size) {
      RemoveEntry(I);
    } else {
      // The block comes off the front and the rest stays listed under the same number.
      E.Start += Size;
      E.Size -= Size;
    }
    GUS_MemAvail -= Size;
    return;
  }
  if (CurOffset + Size > GUSBankSize) {
    // The bank's tail goes to the free list rather than being lost: with 262000 bytes used, a
    // request for 1000 leaves a piece of 144. GUS_MemAvail goes on counting it.
    AddPiece(uint8_t(CurBank), CurOffset, GUSBankSize - CurOffset);
    ++CurBank;
    CurOffset = 0;
    if (CurBank >= BankCount) RaiseError(kUnitCode, kErrNoMemory);
  }
  Place(B, uint8_t(CurBank), CurOffset);
  GUS_MemAvail -= Size;
  CurOffset += Size;
  if (CurOffset >= GUSBankSize) {
    ++CurBank;
    CurOffset = 0;
    if (CurBank >= BankCount) RaiseError(kUnitCode, kErrListFull);
  }
}

void GUS_Free(GUSBlock& B) {
  if (B.Bank == CurBank && B.Offset + B.Size == CurOffset) {
    CurOffset = B.Offset;
  } else if (B.Bank + 1 == CurBank && B.Offset + B.Size == GUSBankSize && CurOffset == 0) {
    // A block that filled its bank to the last byte pushed the frontier to the next bank's start,
    // so freeing it steps back over the boundary.
    CurBank = B.Bank;
    CurOffset = B.Offset;
  } else if (B.Size == 0) {
    RaiseError(kUnitCode, kErrUnknown);
  } else {
    AddPiece(B.Bank, B.Offset, B.Size);
  }
  GUS_MemAvail += B.Size;
}

int32_t GUS_MaxAvail() {
  if (CurBank < kMaxBanks) return GUSBankSize;
  int32_t Largest = 0;
  for (uint16_t I = 1; I <= FreeCount; ++I) {
    if (GUS_FreeEntry(I).Size > Largest) Largest = GUS_FreeEntry(I).Size;
  }
  return Largest;
}

void GUS_HeapDone() {
  // Both GusModExit and GusHeapExit come here; the flag keeps the table from being freed twice.
  if (TableAllocated != 1) return;
  pc::FreeMem(GUS_FreeList, kFreeListBytes);
  TableAllocated = 0;
}
