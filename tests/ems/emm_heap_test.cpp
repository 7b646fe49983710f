/*
 * Exercises the expanded-memory start and heap on a simulated machine. A test boots the machine
 * with chosen driver settings, runs a body under RunProgram and then compares the exit code,
 * ErrorNum and the blocks handed out. The heap tests mostly go through RunHeap, which passes its
 * input and results in globals because the body takes no arguments. Heap state has to be checked
 * inside the run, since the exit procedure gives the pages and the free list back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ems/emm.h"
#include "ems/emm_state.h"
#include "platform/core/machine.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "support/screen_text.h"
#include "util/errors.h"

namespace {

// The version holds the major number in its high half: 0x40 is 4.0, 0x32 is 3.2. Pages are 16K
// each, so the default 512 make 8192K.
pc::MachineSettings Ems(bool present, uint8_t version = 0x40, uint16_t pages = 512) {
  pc::MachineSettings s;
  s.ems = present;
  s.ems_version = version;
  s.ems_pages = pages;
  return s;
}

// Program bodies run in RunProgram, so an error ends them as it ends the program.
uint16_t g_wanted;
std::vector<uint16_t> g_sizes;
// A block is added only once EMMAlloc has returned, so after an error this holds just the requests
// that were met before it.
std::vector<EMSBlock> g_blocks;
void (*g_then)();  // checks while the heap is still there
void CreateHeapAndAllocate() {
  EMMInit();
  EMMHeapCreate(g_wanted, 0);
  for (uint16_t size : g_sizes) {
    EMSBlock b{};
    b.size = size;
    EMMAlloc(b);
    g_blocks.push_back(b);
  }
  if (g_then) g_then();
}

// Returns the program's exit code: 0, or 254 when an error was raised. The caller boots the
// machine first; g_blocks stays readable after the run.
int RunHeap(uint16_t wanted, std::vector<uint16_t> sizes, void (*then)() = nullptr) {
  g_then = then;
  g_wanted = wanted;
  g_sizes = std::move(sizes);
  g_blocks.clear();
  return pc::RunProgram(CreateHeapAndAllocate);
}

TEST(EmmStart, ReportsTheDriverAndAllocatesNoPages) {
  struct Case {
    pc::MachineSettings settings;
    int exit_code;
    std::vector<std::string> lines;
  } cases[] = {
      {Ems(true), 0, {"8192K Expanded Memory available.", "0K Expanded Memory allocated."}},
      {Ems(true, 0x40, 128),
       0,
       {"2048K Expanded Memory available.", "0K Expanded Memory allocated."}},
      {Ems(false), 0, {"No EMM manager detected."}},
      {Ems(true, 0x32), 254, {"EMM manager must be version 4.0 or greater.", "No EMM used."}},
  };
  for (const Case& c : cases) {
    pc::Boot(c.settings);
    EXPECT_EQ(pc::RunProgram([] { EMMInit(); }), c.exit_code);
    EXPECT_EQ(screen::Rows(), c.lines);
    EXPECT_EQ(EMMAvail(), 0);
    EXPECT_FALSE(emm::Active);
    if (c.exit_code) {
      EXPECT_EQ(ErrorNum, 26);
    }
    // Expected in the failing cases too: the virtual screen does not depend on expanded memory.
    EXPECT_FALSE(VirtualScreen.IsNull());
  }
}

TEST(EmmStart, VirtualScreenIsZeroedOnTheConventionalHeap) {
  pc::Boot(Ems(true));
  uint32_t free = pc::MemAvail();
  // With 0xAA all over the heap area, the zeros counted below can only come from EMMInit clearing
  // its 64000 bytes.
  std::memset(pc::Ptr(pc::FarPtr{0, 0x1000}), 0xAA, 0x80000);  // dirty the heap area
  EXPECT_EQ(pc::RunProgram([] { EMMInit(); }), 0);
  EXPECT_EQ(pc::MemAvail(), free - 64000);
  const uint8_t* p = pc::Ptr(VirtualScreen);
  EXPECT_EQ(std::count(p, p + 64000, 0), 64000);
}

// No pages are asked for, so the first allocation ends in the same error 22 with or without a
// driver.
TEST(EmmHeap, WithoutAHeapEveryAllocationIsRefused) {
  for (bool driver : {false, true}) {
    pc::Boot(Ems(driver));
    EXPECT_EQ(RunHeap(0, {16}), 254);
    EXPECT_EQ(ErrorNum, 22);
  }
}

TEST(EmmHeap, BlocksFillABankUpToItsLastByteThenMoveOn) {
  pc::Boot(Ems(true));
  // Eight pages are 131072 bytes, two banks of 64K.
  EXPECT_EQ(RunHeap(8, {65000, 535, 100},
                    [] {
                      EXPECT_EQ(emm::FreeCount, 0);
                      EXPECT_EQ(MappedBank, 1);
                      // A finished bank counts as 65536 bytes although blocks take only 65535 of
                      // it; its last byte is not on the free list either.
                      EXPECT_EQ(EMMAvail(), 131072 - 65536 - 100);
                    }),
            0);
  ASSERT_EQ(g_blocks.size(), 3u);
  EXPECT_EQ(g_blocks[0].bank, 0);
  EXPECT_EQ(g_blocks[0].offset, 0);
  EXPECT_EQ(g_blocks[0].address, (pc::FarPtr{0, emm::PageFrame}));
  EXPECT_EQ(g_blocks[1].bank, 0);
  EXPECT_EQ(g_blocks[1].offset, 65000);
  EXPECT_EQ(g_blocks[2].bank, 1);  // 65000 + 535 = 65535 filled bank 0 exactly
  EXPECT_EQ(g_blocks[2].offset, 0);
}

TEST(EmmHeap, TheRestOfABankGoesToTheFreeListAndServesLaterRequests) {
  pc::Boot(Ems(true));
  // 65000 + 536 is one byte more than a bank's 65535, so the second block starts bank 1 and the
  // 535 bytes left in bank 0 become a free-list entry. Entries are numbered from 1.
  EXPECT_EQ(RunHeap(8, {65000, 536},
                    [] {
                      ASSERT_EQ(emm::FreeCount, 1);
                      EXPECT_EQ(emm::FreeListEntry(1).bank, 0);
                      EXPECT_EQ(emm::FreeListEntry(1).offset, 65000);
                      EXPECT_EQ(emm::FreeListEntry(1).size, 535);
                      EXPECT_EQ(EMMAvail(), 131072 - 65536 - 536 + 535);
                    }),
            0);
  EXPECT_EQ(g_blocks[1].bank, 1);  // 65536 bytes would cross into the next bank
  EXPECT_EQ(g_blocks[1].offset, 0);

  pc::Boot(Ems(true));
  // 500 and 35 use up the 535-byte entry exactly; the request for 10 then finds the list empty and
  // follows the 536 bytes in bank 1.
  EXPECT_EQ(RunHeap(8, {65000, 536, 500, 35, 10},
                    [] {
                      EXPECT_EQ(emm::FreeCount, 0);
                      EXPECT_EQ(emm::FreeListEntry(1).size, 0);  // the vacated slot is cleared
                    }),
            0);
  EXPECT_EQ(g_blocks[2].bank, 0);
  EXPECT_EQ(g_blocks[2].offset, 65000);  // the entry's front
  EXPECT_EQ(g_blocks[3].offset, 65500);  // the rest of it, which empties the entry
  EXPECT_EQ(g_blocks[4].bank, 1);
  EXPECT_EQ(g_blocks[4].offset, 536);
}

// Both blocks start at offset 0 of their banks and so share one address in the page frame. If
// mapping did not switch memory, the 0x22 would overwrite the 0x11.
TEST(EmmHeap, MappingShowsEachBanksOwnMemory) {
  pc::Boot(Ems(true));
  EXPECT_EQ(RunHeap(8, {65535, 10},
                    [] {
                      pc::PokeB(g_blocks[1].address, 0x11);  // bank 1 mapped last
                      EMMMapBank(0);
                      pc::PokeB(g_blocks[0].address, 0x22);
                      EMMMapBank(1);
                      EXPECT_EQ(MappedBank, 1);
                      EXPECT_EQ(pc::PeekB(g_blocks[1].address), 0x11);
                      // The request holds pairs of words, logical page then physical page. Bank 1
                      // is logical pages 4 to 7, so the first pair begins with 4 and the fourth,
                      // at byte 12, is 7 and 3.
                      EXPECT_EQ(pc::PeekW(emm::MapRequest), 4);
                      EXPECT_EQ(pc::PeekW(emm::MapRequest + 12), 7);
                      EXPECT_EQ(pc::PeekW(emm::MapRequest + 14), 3);
                    }),
            0);
}

// Four pages make a single bank. The second 40000 does not fit in its remaining 25535 bytes; a
// request for 65535 fits but uses up the last bank, which raises error 24 before EMMAlloc returns,
// so no block is recorded.
TEST(EmmHeap, ErrorsWhenBanksOrPagesRunOut) {
  struct Case {
    const char* what;
    uint16_t wanted;
    std::vector<uint16_t> sizes;
    uint16_t error;
    size_t placed;
  } cases[] = {
      {"no usable bank left", 4, {40000, 40000}, 18, 1},
      {"the last usable bank just filled", 4, {65535}, 24, 0},
      {"fewer than four pages", 3, {10}, 18, 0},
  };
  for (const Case& c : cases) {
    pc::Boot(Ems(true));
    EXPECT_EQ(RunHeap(c.wanted, c.sizes), 254) << c.what;
    EXPECT_EQ(ErrorNum, c.error) << c.what;
    EXPECT_EQ(g_blocks.size(), c.placed) << c.what;
  }
}

TEST(EmmHeap, MinimumPagesAndDriverStatus) {
  pc::Boot(Ems(true, 0x40, 16));
  EXPECT_EQ(pc::RunProgram([] {
              EMMInit();
              // 32 pages are wanted and 17 are the least accepted, but the machine has 16.
              EMMHeapCreate(32, 17);
            }),
            254);
  EXPECT_EQ(ErrorNum, 25);
  pc::Boot(Ems(false));
  EXPECT_EQ(pc::RunProgram([] {
              EMMInit();
              EMMHeapCreate(32, 1);
            }),
            254);
  EXPECT_EQ(ErrorNum, 22);
  pc::Boot(Ems(true));
  EXPECT_EQ(pc::RunProgram([] {
              EMMInit();
              // No such handle was given out, so the driver's own status, 0x80 or above, arrives
              // in ErrorNum.
              EMMFreePages(0x7777);
            }),
            254);
  EXPECT_GE(ErrorNum, 0x80);
  EXPECT_EQ(ErrorMsg.View(), "Unknown");
}

TEST(EmmHeap, ExitProcedureGivesThePagesAndTheFreeListBack) {
  pc::Boot(Ems(true));
  uint32_t free = pc::MemAvail();
  EXPECT_EQ(RunHeap(8, {100}), 0);
  EXPECT_FALSE(emm::Active);
  EXPECT_EQ(pc::MemAvail(), free - 64000);  // the graphics module gives the virtual screen back
  pc::Boot(Ems(true));
  uint16_t unallocated = 0, total = 0;
  EXPECT_EQ(pc::RunProgram([] {
              EMMInit();
              EMMHeapCreate(8, 0);
              EMMHeapDone();
            }),
            0);
  // Run without a new Boot, so the driver keeps its page count from the run before: had the 8
  // pages not been returned, 504 would be unallocated, not 512.
  EXPECT_EQ(pc::RunProgram([] { EMMInit(); }), 0);
  EMMGetPageCounts(unallocated, total);
  EXPECT_EQ(unallocated, 512);
}

}  // namespace
