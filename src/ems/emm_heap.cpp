/*
 * Hands out blocks of expanded memory from 64 KB banks of four pages each and allocates the
 * virtual screen. EMMInit sets the start values and hooks the exit chain; EMMHeapCreate must then
 * obtain pages before EMMAlloc can serve a request. Blocks are cut from the front of the current
 * bank through CurBank and CurOffset, while tails too short for a request go to a free list that
 * is searched first. EMMHeapDone gives back the pages and the list.
 */
#include <cstring>

#include "ems/emm.h"
#include "ems/emm_state.h"
#include "platform/core/machine.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "util/console_out.h"
#include "util/errors.h"

pc::FarPtr VirtualScreen{};
uint16_t MappedBank = 0xFFFF;
uint16_t Handle = 0;

namespace emm {

bool Active = false;
pc::FarPtr MapRequest{};
uint8_t LastStatus = 0;
uint16_t PageFrame = 0;
uint16_t FreePages = 0;
uint16_t HeapPages = 0;
uint16_t CurBank = 0;
int32_t CurOffset = 0;
uint8_t VersionMajor = 0;
uint8_t VersionMinor = 0;
pc::FarPtr EMMFreeList{};
uint16_t FreeCount = 0;

FreeEntry& FreeListEntry(uint16_t i) {
  // The list lives in the PC's memory, so the entry's address is worked out on each call: entry 3
  // lies 12 bytes in.
  return pc::At<FreeEntry>(EMMFreeList + uint32_t(i - 1) * sizeof(FreeEntry));
}

void EMMStartValues() {
  VirtualScreen = pc::kNull;
  MappedBank = 0xFFFF;
  Handle = 0;
  // Four pairs of 16-bit page numbers take 16 bytes.
  MapRequest = pc::StaticData(16);
  LastStatus = 0;
  Active = false;
  PageFrame = 0;
  FreePages = 0;
  HeapPages = 0;
  CurBank = 0;
  CurOffset = 0;
  VersionMajor = 0;
  VersionMinor = 0;
  EMMFreeList = pc::kNull;
  FreeCount = 0;
}

}  // namespace emm

using namespace emm;

namespace {

constexpr uint16_t EMMUnitCode = 254;
// A bank is 64 KB, but its last byte is never handed out.
constexpr int32_t BankBytes = 65535;

pc::ExitProcedure SavedExitProc = nullptr;

uint16_t UsableBanks() { return HeapPages / 4; }

void AddFreePiece(uint16_t Bank, uint16_t Offset, uint16_t Size) {
  if (FreeCount == FreeListEntries) RaiseError(EMMUnitCode, 24);
  for (uint16_t i = 1; i <= FreeCount; ++i) {
    FreeEntry& Entry = FreeListEntry(i);
    if (Entry.bank != Bank) continue;
    // The sums are made as int, so a piece that ends at the top of the bank does not wrap round to
    // offset 0.
    if (Entry.offset + Entry.size == Offset) {
      Entry.size = uint16_t(Entry.size + Size);
      return;
    }
    if (Offset + Size == Entry.offset) {
      Entry.offset = Offset;
      Entry.size = uint16_t(Entry.size + Size);
      return;
    }
  }
  ++FreeCount;
  FreeListEntry(FreeCount) = FreeEntry{Bank, Offset, Size};
}

void RemoveFreeEntry(uint16_t i) {
  // Later entries move down one place, keeping entries 1 to FreeCount without gaps for the loops
  // that scan them.
  for (; i < FreeCount; ++i) FreeListEntry(i) = FreeListEntry(i + 1);
  FreeListEntry(FreeCount) = FreeEntry{0, 0, 0};
  --FreeCount;
}

void EMMExitProc() {
  pc::ExitProc = SavedExitProc;
  if (VerboseLog != 0) ConWriteLn("Deallocated EMM Heap.", 0x0F);
  EMMHeapDone();
}

}  // namespace

void EMMHeapCreate(uint16_t Wanted, uint16_t Minimum) {
  FreeCount = 0;
  CurBank = 0;
  CurOffset = 0;
  LastStatus = 0;
  MappedBank = 0xFFFF;

  Active = EMMDetect();
  if (!Active) {
    // A missing manager is an error only for a caller that needs pages; with Minimum 0 the program
    // goes on without a heap.
    if (Minimum > 0) RaiseError(EMMUnitCode, 22);
    ConWriteLn("No EMM manager detected.", 0x0F);
    return;
  }
  EMMGetVersion();
  if (VersionMajor < 4) {
    Active = false;
    ConWriteLn("EMM manager must be version 4.0 or greater.", 0x0F);
    ConWriteLn("No EMM used.", 0x0F);
    RaiseError(EMMUnitCode, 26);
  }
  EMMGetPageFrame();
  uint16_t TotalPages;
  EMMGetPageCounts(FreePages, TotalPages);
  ConWriteLn(NumToStr(int32_t(FreePages) * 16) + "K Expanded Memory available.", 0x0F);
  if (FreePages < Minimum) {
    // Cleared before the error, so that EMMHeapDone does not release pages and a list that were
    // never obtained.
    Active = false;
    RaiseError(EMMUnitCode, 25);
  }
  int32_t Allocated = 0;
  if (FreePages == 0 || Wanted == 0) {
    Active = false;
    HeapPages = 0;
  } else {
    // A shortage above Minimum is accepted: 64 wanted with 40 free gives 40 pages, reported as
    // 640K.
    HeapPages = FreePages < Wanted ? FreePages : Wanted;
    EMMAllocPages(HeapPages);
    Active = true;
    Allocated = int32_t(HeapPages) * 16384 / 1024;
    EMMFreeList = pc::GetMem(FreeListBytes);
    std::memset(pc::Ptr(EMMFreeList), 0, FreeListBytes);
  }
  ConWriteLn(NumToStr(Allocated) + "K Expanded Memory allocated.", 0x0F);
}

void EMMAlloc(EMSBlock& Block) {
  // The caller puts the wanted size in Block.size; bank, offset and address are filled in here.
  uint16_t s = Block.size;
  if (!Active) RaiseError(EMMUnitCode, 22);
  for (uint16_t i = 1; i <= FreeCount; ++i) {
    FreeEntry& Entry = FreeListEntry(i);
    if (Entry.size < s) continue;
    Block.bank = Entry.bank;
    Block.offset = Entry.offset;
    // The address points into the page frame, so it reaches the block only while the block's bank
    // is mapped.
    Block.address = pc::FarPtr{Entry.offset, PageFrame};
    EMMMapBank(Entry.bank);
    if (Entry.size == s) {
      RemoveFreeEntry(i);
    } else {
      // The block comes off the front: 500 bytes from a 1535-byte piece at 64000 leave 1035 bytes
      // at 64500.
      Entry.offset = uint16_t(Entry.offset + s);
      Entry.size = uint16_t(Entry.size - s);
    }
    return;
  }
  // A block never crosses a bank. After one of 64000 bytes, a second does not fit, so the 1535
  // bytes at offset 64000 go to the free list and the block starts bank 1.
  if (CurOffset + s > BankBytes) {
    AddFreePiece(CurBank, uint16_t(CurOffset), uint16_t(BankBytes - CurOffset));
    ++CurBank;
    CurOffset = 0;
  }
  // Also refuses the first request of a heap of fewer than four pages, which has no usable bank.
  if (CurBank >= UsableBanks()) RaiseError(EMMUnitCode, 18);
  Block.bank = CurBank;
  Block.offset = uint16_t(CurOffset);
  Block.address = pc::FarPtr{uint16_t(CurOffset), PageFrame};
  EMMMapBank(CurBank);
  CurOffset += s;
  if (CurOffset >= BankBytes) {
    ++CurBank;
    CurOffset = 0;
    if (CurBank >= UsableBanks()) RaiseError(EMMUnitCode, 24);
  }
}

int32_t EMMAvail() {
  if (!Active) return 0;
  // The total may be spread over several pieces, so EMMAlloc still looks for one that fits.
  int32_t Avail = int32_t(HeapPages) * 16384 - int32_t(CurBank) * 65536 - CurOffset;
  for (uint16_t i = 1; i <= FreeCount; ++i) Avail += FreeListEntry(i).size;
  return Avail;
}

void EMMHeapDone() {
  // Clearing Active below makes a second call do nothing, so nothing is freed twice.
  if (!Active) return;
  EMMFreePages(Handle);
  pc::FreeMem(EMMFreeList, FreeListBytes);
  Active = false;
}

void EMMInit() {
  EMMStartValues();
  SavedExitProc = pc::ExitProc;
  pc::ExitProc = EMMExitProc;
  // GraphicsExitProc in the frame limiter frees this buffer.
  VirtualScreen = pc::GetMem(64000);
  std::memset(pc::Ptr(VirtualScreen), 0, 64000);
  if (VerboseLog != 0) ConWriteLn("EMMInit: Allocated virtual screen.", 0x0F);
  // Asking for no pages checks the manager and reports its memory but leaves the heap inactive.
  EMMHeapCreate(0, 0);
}
