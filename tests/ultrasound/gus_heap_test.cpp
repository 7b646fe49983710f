/*
 * Runs lists of allocations and releases on the GUS memory heap and checks where blocks land, what
 * the free list holds and how much memory is left. Each case runs as a program of its own through
 * RunProgram, because heap errors end the program. An exit procedure copies the heap's state into
 * a global snapshot before the heap's own cleanup, and the test compares it afterwards. The
 * remaining tests cover initialisation, a full free list and repeated loading.
 */
#include "ultrasound/gus_heap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/rtl/runtime.h"
#include "util/errors.h"

namespace {

struct Op {
  // The size of a release is left at 0 and is not read, since GUS_Free gets only the block.
  char kind;  // 'a': allocate block `block` of `size` bytes; 'f': give it back
  int block;
  int32_t size = 0;
};

struct Placed {
  int block;
  uint8_t bank;
  int32_t offset;
};

struct Entry {
  uint8_t bank;
  int32_t start, size;
  friend bool operator==(const Entry& a, const Entry& b) {
    return a.bank == b.bank && a.start == b.start && a.size == b.size;
  }
};

struct Case {
  const char* name;
  uint16_t kb;
  std::vector<Op> ops;
  int exit_code;  // 251 with error, or 0
  uint16_t error;
  // Lists blocks whose place matters at the end; one that is not listed is simply not checked.
  std::vector<Placed> placed;
  std::vector<Entry> free_list;
  int32_t avail;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// What the heap held when the program ended, taken before its own exit procedure ran.
struct Snapshot {
  std::vector<Entry> free_list;
  int32_t avail;
  uint16_t bank;
  int32_t offset;
};

// The program procedure takes no arguments, so the case, the blocks and the snapshot pass through
// globals.
const Case* g_case;
GUSBlock g_blocks[2100];
Snapshot g_snapshot;
pc::ExitProcedure g_saved_exit;

void TakeSnapshot() {
  // The saved procedure is put back first, so that it still runs after this one and releases the
  // heap's table.
  pc::ExitProc = g_saved_exit;
  g_snapshot = Snapshot{{}, GUS_MemAvail, CurBank, CurOffset};
  // Free entries are numbered from 1 to FreeCount.
  for (uint16_t i = 1; i <= FreeCount; ++i) {
    const GUSFreeEntry& e = GUS_FreeEntry(i);
    g_snapshot.free_list.push_back(Entry{e.Bank, e.Start, e.Size});
  }
}

void StartHeap(uint16_t kb) {
  GusHeapStart();
  // The hook goes in after GusHeapStart, so that it runs ahead of the exit procedure found there,
  // and before GUS_HeapInit, so that it is in place for all heap work.
  g_saved_exit = pc::ExitProc;
  pc::ExitProc = TakeSnapshot;
  GUS_HeapInit(kb);
}

void RunCase() {
  StartHeap(g_case->kb);
  for (const Op& op : g_case->ops) {
    if (op.kind == 'a')
      GUS_Alloc(g_blocks[op.block], op.size);
    else
      GUS_Free(g_blocks[op.block]);
  }
}

constexpr int32_t kBank = 262144;
constexpr int32_t kMB = 1048576;

// A block never crosses a bank of 262144 bytes. In the first case 200000 leaves 62144 in bank 0,
// too little for 100000, which goes to bank 1; the rest becomes a free entry, and 50000 taken from
// its front leaves 12144 at 250000. Giving back the block at the fill pointer makes no entry but
// moves the pointer back, while any other block becomes an entry or joins its neighbours.
const Case kCases[] = {
    {"200000, 100000, 50000 on 1 MB",
     1024,
     {{'a', 0, 200000}, {'a', 1, 100000}, {'a', 2, 50000}},
     0,
     0,
     {{0, 0, 0}, {1, 1, 0}, {2, 0, 200000}},
     {{0, 250000, 12144}},
     kMB - 350000},
    {"the second of 200000, 100000 on 256 KB",
     256,
     {{'a', 0, 200000}, {'a', 1, 100000}},
     251,
     18,
     {{0, 0, 0}},
     {{0, 200000, 62144}},
     262144 - 200000},
    {"a whole bank",
     1024,
     {{'a', 0, kBank}, {'a', 1, 10}},
     0,
     0,
     {{0, 0, 0}, {1, 1, 0}},
     {},
     kMB - kBank - 10},
    {"one byte more than a bank", 1024, {{'a', 0, kBank + 1}}, 251, 23, {}, {}, kMB},
    {"the last bank filled exactly",
     512,
     {{'a', 0, 100}, {'a', 1, kBank}, {'a', 2, 1}},
     251,
     24,
     {{0, 0, 0}, {1, 1, 0}},
     {{0, 100, kBank - 100}},
     2 * kBank - 100 - kBank},
    {"the last block back moves the fill pointer",
     1024,
     {{'a', 0, 1000}, {'a', 1, 2000}, {'a', 2, 3000}, {'f', 2}, {'f', 1}},
     0,
     0,
     {{0, 0, 0}},
     {},
     kMB - 1000},
    {"a whole bank back while the next is untouched",
     1024,
     {{'a', 0, 5000}, {'a', 1, kBank - 5000}, {'f', 1}, {'a', 2, 7}},
     0,
     0,
     {{2, 0, 5000}},
     {},
     kMB - 5007},
    {"an earlier block back is a free entry, served first",
     1024,
     {{'a', 0, 1000}, {'a', 1, 2000}, {'f', 0}, {'a', 2, 600}},
     0,
     0,
     {{2, 0, 0}},
     {{0, 600, 400}},
     kMB - 2600},
    {"the block between two free entries joins them",
     1024,
     {{'a', 0, 1000}, {'a', 1, 1000}, {'a', 2, 1000}, {'a', 3, 1000}, {'f', 0}, {'f', 2}, {'f', 1}},
     0,
     0,
     {},
     {{0, 0, 3000}},
     kMB - 1000},
    {"joined the other way round, the lower entry survives",
     1024,
     {{'a', 0, 1000}, {'a', 1, 1000}, {'a', 2, 1000}, {'a', 3, 1000}, {'f', 2}, {'f', 0}, {'f', 1}},
     0,
     0,
     {},
     {{0, 0, 3000}},
     kMB - 1000},
    {"pieces of different banks stay apart",
     1024,
     {{'a', 0, 100},
      {'a', 1, 900},
      {'a', 2, kBank - 1000},
      {'a', 3, 1000},
      {'a', 4, 500},
      {'a', 5, 10},
      {'f', 1},
      {'f', 4}},
     0,
     0,
     {{3, 1, 0}, {5, 1, 1500}},
     {{0, 100, 900}, {1, 1000, 500}},
     kMB - 262254},
    {"every block back restores MemAvail",
     1024,
     {{'a', 0, 200000}, {'a', 1, 100000}, {'a', 2, 50000}, {'f', 0}, {'f', 1}, {'f', 2}},
     0,
     0,
     {},
     {{0, 0, kBank}},
     kMB},
    {"an empty block away from the fill pointer",
     1024,
     {{'a', 0, 100}, {'a', 1, 0}, {'a', 2, 50}, {'f', 1}},
     251,
     252,
     {},
     {},
     kMB - 150},
};

class GusHeap : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { pc::Boot(pc::MachineSettings{}); }
};

TEST_P(GusHeap, PlacesBlocksAndKeepsItsFreeList) {
  const Case& c = GetParam();
  g_case = &c;
  // The blocks are global, so values left by an earlier case could otherwise pass for this one's
  // placements.
  for (GUSBlock& b : g_blocks) b = GUSBlock{};
  EXPECT_EQ(pc::RunProgram(RunCase), c.exit_code);
  if (c.exit_code) {
    EXPECT_EQ(ErrorNum, c.error);
  }
  for (const Placed& p : c.placed) {
    const GUSBlock& b = g_blocks[p.block];
    EXPECT_EQ(b.Bank, p.bank) << "block " << p.block;
    EXPECT_EQ(b.Offset, p.offset) << "block " << p.block;
    // The address is linear over the banks: bank 1, offset 0 is 262144.
    EXPECT_EQ(b.Address, uint32_t(p.bank) * kBank + uint32_t(p.offset)) << "block " << p.block;
  }
  EXPECT_EQ(g_snapshot.free_list, c.free_list);
  EXPECT_EQ(g_snapshot.avail, c.avail);
  EXPECT_EQ(TableAllocated, 0);  // released by the exit procedure
}

INSTANTIATE_TEST_SUITE_P(Cases, GusHeap, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  // Test names may hold only letters, digits and underscores, and they must stay distinct after
  // the replacement.
  for (const char* p = info.param.name; *p; ++p) n += std::isalnum(uint8_t(*p)) ? *p : '_';
  return n;
});

std::string TextRow(int row) {
  std::string s;
  for (int col = 0; col < 80; ++col)
    s += char(pc::PeekB(pc::FarPtr{uint16_t((row * 80 + col) * 2), pc::kTextSeg}));
  // On a blank row find_last_not_of gives npos, and adding 1 wraps to 0, so the result is empty.
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(GusHeapList, InitCountsBanksAndWritesTheFreeMemoryLine) {
  struct {
    uint16_t kb, banks;
  } cases[] = {{1024, 4}, {768, 3}, {256, 1}};
  for (auto c : cases) {
    pc::Boot(pc::MachineSettings{});
    GusHeapStart();
    GUS_HeapInit(c.kb);
    EXPECT_EQ(BankCount, c.banks);
    EXPECT_EQ(GUS_MemAvail, int32_t(c.kb) * 1024);
    EXPECT_EQ(TextRow(0), std::to_string(c.kb) + "K UltraSound memory available.");
    EXPECT_EQ(TableAllocated, 1);
    GUS_HeapDone();
    GUS_HeapDone();  // harmless the second time
    EXPECT_EQ(TableAllocated, 0);
  }
}

// 1024 separate free pieces fill the list; one more, even one that would join, is error 24.
void FillTheFreeList() {
  StartHeap(1024);
  for (int i = 0; i < 2051; ++i) GUS_Alloc(g_blocks[i], 1);
  // Blocks 0, 2, up to 2046 make 1024 entries, kept apart by the odd blocks still in use. The
  // blocks beyond 2046 stay allocated, so no release here just moves the fill pointer back.
  for (int i = 0; i < 2048; i += 2) GUS_Free(g_blocks[i]);
  GUS_Free(g_blocks[1]);
}

TEST(GusHeapList, AFullFreeListIsError24) {
  pc::Boot(pc::MachineSettings{});
  EXPECT_EQ(pc::RunProgram(FillTheFreeList), 251);
  EXPECT_EQ(ErrorNum, 24);
  EXPECT_EQ(g_snapshot.free_list.size(), 1024u);
}

void LoadDisposeTwice() {
  StartHeap(1024);
  // The first three fit in bank 0 (240004 bytes), the fourth fills bank 1, and 31000 is too big
  // for the 22140 left in bank 0, so it goes to bank 2. Together they take 533148 bytes.
  static int32_t sizes[] = {150000, 4, 90000, 262144, 31000};
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 5; ++i) GUS_Alloc(g_blocks[i], sizes[i]);
    // Blocks 10 to 12 are not allocated here; their Size fields carry the readings out to the
    // test.
    g_blocks[10].Size = GUS_MemAvail;
    for (int i = 0; i < 5; ++i) GUS_Free(g_blocks[i]);
    g_blocks[11 + round].Size = GUS_MemAvail;
    // One piece left unjoined in every bank would make the largest free block smaller than a bank.
    EXPECT_EQ(GUS_MaxAvail(), kBank);
  }
  EXPECT_EQ(g_blocks[10].Size, kMB - 533148);
}

TEST(GusHeapList, LoadingAndDisposingTwiceLeavesMemAvailAtItsStart) {
  pc::Boot(pc::MachineSettings{});
  EXPECT_EQ(pc::RunProgram(LoadDisposeTwice), 0);
  // A loss in either round would show, as both readings must equal the full megabyte.
  EXPECT_EQ(g_blocks[11].Size, kMB);
  EXPECT_EQ(g_blocks[12].Size, kMB);
}

}  // namespace
