/*
 * Checks how a library's directory becomes a linked list and how names are found in it. The
 * fixture's Run writes the library, queues the names and starts OpenLookUpAndClose as a program;
 * results stay in globals because the list is released before the test examines them. Expected
 * offsets follow from a 14-byte header, then the entries' data, then 21 directory bytes per entry.
 */
#include "resource/resource_library.h"

#include <gtest/gtest.h>

#include "input/keyboard.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "support/pc_files.h"
#include "support/qvl_writer.h"
#include "util/errors.h"

namespace {

LibraryFile g_lib;

struct Lookup {
  std::string name;
  bool found;
  int32_t offset, size;
};
std::vector<Lookup> g_lookups;
int g_nodes;

void OpenLookUpAndClose() {
  OpenLibrary(g_lib, "Q:\\TEST.QVL");
  g_nodes = 0;
  for (pc::FarPtr n = g_lib.Directory; !n.IsNull(); n = pc::At<LibraryNode>(n).Next) ++g_nodes;
  for (Lookup& l : g_lookups) {
    // Starting from -1 shows that the zeros expected for a missing name were written by
    // LibFindEntry.
    l.offset = l.size = -1;
    l.found = LibFindEntry(g_lib.Directory, l.name, l.offset, l.size);
  }
  CloseLibrary(g_lib);
  EXPECT_TRUE(g_lib.Directory.IsNull());
}

class ResourceLibrary : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testpc::BootWithProgramDir("resource_library"); }
  int Run(const qvl::Library& lib, std::vector<std::string> names = {}) {
    qvl::WriteFile(dir_ + "/TEST.QVL", lib.Build());
    g_lookups.clear();
    for (auto& n : names) g_lookups.push_back({n, false, 0, 0});
    return pc::RunProgram(OpenLookUpAndClose);
  }
  std::string dir_;
};

TEST_F(ResourceLibrary, OneEntryEndingAtTheEndOfTheFile) {
  qvl::Library lib{{{"SCOPES.PFM", qvl::Bytes(37, 1)}}};
  uint32_t free_before = pc::MemAvail();
  ASSERT_EQ(Run(lib, {"SCOPES.PFM", "SCOPES.PF", "scopes.pfm", "SCOPES.PFMX", ""}), 0);
  EXPECT_EQ(g_nodes, 1);
  EXPECT_TRUE(g_lookups[0].found);
  EXPECT_EQ(g_lookups[0].offset, 14);
  EXPECT_EQ(g_lookups[0].size, 37);
  for (size_t i = 1; i < g_lookups.size(); ++i) {
    EXPECT_FALSE(g_lookups[i].found) << g_lookups[i].name;
    EXPECT_EQ(g_lookups[i].offset, 0);
    EXPECT_EQ(g_lookups[i].size, 0);
  }
  EXPECT_EQ(pc::MemAvail(), free_before);  // buffer and nodes released
}

TEST_F(ResourceLibrary, TheEarlierOfTwoEqualNamesIsFound) {
  qvl::Library lib{
      {{"A", qvl::Bytes(5)}, {"RED1.PFB", qvl::Bytes(10)}, {"RED1.PFB", qvl::Bytes(20)}}};
  ASSERT_EQ(Run(lib, {"RED1.PFB", "A"}), 0);
  EXPECT_EQ(g_nodes, 3);
  // A's 5 bytes start at 14, so the first RED1.PFB is at 19; the second would be at 29.
  EXPECT_EQ(g_lookups[0].offset, 19);
  EXPECT_EQ(g_lookups[0].size, 10);
  EXPECT_EQ(g_lookups[1].offset, 14);
}

TEST_F(ResourceLibrary, ASizeOfWholeBuffersIsReadToTheLastEntry) {
  // 14 + data + 5 x 21 = 2048
  qvl::Library lib{
      {{"E1", qvl::Bytes(1000)}, {"E2", qvl::Bytes(929)}, {"E3", {}}, {"E4", {}}, {"LAST", {}}}};
  ASSERT_EQ(lib.Build().size(), 2048u);
  ASSERT_EQ(Run(lib, {"LAST"}), 0);
  EXPECT_EQ(g_nodes, 5);
  EXPECT_TRUE(g_lookups[0].found);
  // The three empty entries all sit at 14 + 1000 + 929 = 1943, where the directory itself begins.
  EXPECT_EQ(g_lookups[0].offset, 1943);
}

TEST_F(ResourceLibrary, EntryCountDoesNotBoundTheDirectory) {
  qvl::Library lib{{{"A", {}}, {"B", {}}, {"C", {}}}};
  // Too low on purpose: a positive count is accepted, and the directory is still read to the end
  // of the file.
  lib.entry_count = 1;
  ASSERT_EQ(Run(lib, {"C"}), 0);
  EXPECT_EQ(g_nodes, 3);
  EXPECT_TRUE(g_lookups[0].found);
}

TEST_F(ResourceLibrary, LibrariesWithoutADirectoryAreRefusedWithError29) {
  struct Case {
    const char* what;
    int32_t entry_count;
    std::optional<int32_t> dir_offset;
  };
  for (Case c : {Case{"EntryCount 0", 0, {}}, Case{"EntryCount negative", -5, {}},
                 Case{"DirOffset at the file size", 1, 14 + 21},
                 Case{"DirOffset past the file", 1, 9999}, Case{"DirOffset negative", 1, -21},
                 Case{"DirOffset at 0", 1, 0}, Case{"DirOffset inside the header", 1, 13}}) {
    SCOPED_TRACE(c.what);
    // Boots again for each case, as gtest calls SetUp just once per test.
    SetUp();
    qvl::Library lib{{{"SCOPES.PFM", {}}}};
    lib.entry_count = c.entry_count;
    lib.dir_offset = c.dir_offset;
    // Cleared so that the 29 checked below comes from this case.
    ErrorNum = 0;
    EXPECT_EQ(Run(lib), 253);
    EXPECT_EQ(ErrorNum, 29);
  }
}

TEST_F(ResourceLibrary, ADirectoryNotAWholeNumberOfEntriesReadsPastTheEnd) {
  qvl::Library lib{{{"A", {}}, {"B", {}}}};
  // After two entries 7 bytes remain, so the end is not reached and a third 21-byte entry is begun
  // but cannot be completed.
  lib.trailing = qvl::Bytes(7);
  EXPECT_EQ(Run(lib), 2);
  EXPECT_NE(testpc::TextScreen().find("Attempt to read past end of file."), std::string::npos);
}

TEST_F(ResourceLibrary, AltXStopsTheDirectoryAfterTheCurrentEntry) {
  qvl::Library lib{{{"A", {}}, {"B", {}}, {"C", {}}}};
  // Set before the library opens, yet one node still appears: the flag stops the reading only
  // after an entry is added.
  QuitFlag.Set(1);
  ASSERT_EQ(Run(lib, {"A", "B"}), 0);
  QuitFlag.Set(0);
  EXPECT_EQ(g_nodes, 1);
  EXPECT_TRUE(g_lookups[0].found);
  EXPECT_FALSE(g_lookups[1].found);
}

}  // namespace
