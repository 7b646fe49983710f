/*
 * Tests file access as a Turbo Pascal style program sees it: opening, reading, seeking, and the
 * errors each can give. The fixture lays out a small folder and boots the PC in it. Reset returns
 * a DOS error code and takes its access mode from the global FileMode, which keeps its value from
 * test to test. Calls that end the program with a run-time error are run inside RunProgram, which
 * returns the exit code. File contents follow MakeFile's pattern, so a byte's value can be worked
 * out from its position.
 */
#include "platform/rtl/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include <vector>

#include "dos_test_tree.h"
#include "platform/core/cpu.h"
#include "platform/dos/dos_services.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "support/pc_files.h"

namespace pc {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dostest::FreshRoot("files");
    dostest::MakeFile(root_, "MUSIC/TEN.BIN", 10);
    dostest::MakeFile(root_, "MUSIC/my song.mod", 300);
    dostest::MakeFile(root_, "MUSIC/Long Title Of A Song.mod", 5);
    ::chmod(dostest::MakeFile(root_, "MUSIC/LOCKED.MOD", 4).c_str(), 0444);
    dostest::MakeDir(root_, "MUSIC/SUB");
    Boot(dostest::Settings(root_, "MUSIC"));
  }
  std::string root_;
};

TEST_F(FilesTest, OpenReportsDosErrorCodes) {
  struct Case {
    const char* name;
    uint8_t mode;
    uint16_t error;
  } cases[] = {
      {"TEN.BIN", 0, 0},
      {"ten.bin", 2, 0},  // names match whatever their case
      {"C:\\MUSIC\\TEN.BIN", 0, 0},
      {"..\\MUSIC\\.\\TEN.BIN", 0, 0},
      {"MYSONG~1.MOD", 2, 0},  // the alias of "my song.mod"
      {"LONGTI~1.MOD", 0, 0},
      {"MISSING.MOD", 0, 2},
      {"NOWHERE\\TEN.BIN", 0, 3},
      {"TEN.BIN\\X.MOD", 0, 3},  // a file is no folder
      {"X:\\TEN.BIN", 0, 3},     // no such drive
      {"SUB", 0, 5},             // a folder is no file
      {"LOCKED.MOD", 2, 5},      // read-only: refused for read and write
      {"LOCKED.MOD", 1, 5},
      {"LOCKED.MOD", 0, 0},
      {"TEN.BIN", 3, 12},
  };
  for (const Case& c : cases) {
    FileRec f;
    // Mode 0 opens for reading, 1 for writing and 2 for both; 3 is no valid access mode and gives
    // 12.
    FileMode = c.mode;
    EXPECT_EQ(Reset(f, c.name), c.error) << c.name << " mode " << int(c.mode);
    EXPECT_EQ(f.open, c.error == 0);
    if (f.open) Close(f);
  }
}

TEST_F(FilesTest, FifteenFilesFitAndTheSixteenthIsError4) {
  // A DOS program has 20 handles, and the five standard ones leave 15.
  FileRec f[16];
  for (int i = 0; i < 15; ++i) ASSERT_EQ(Reset(f[i], "TEN.BIN"), 0) << i;
  EXPECT_EQ(Reset(f[15], "TEN.BIN"), 4);
  Close(f[3]);
  EXPECT_EQ(Reset(f[15], "TEN.BIN"), 0);
  EXPECT_EQ(f[15].handle, f[3].handle);
}

// The host's descriptors run out before the PC's handles do: DOS answers as for its own.
TEST_F(FilesTest, AHostOutOfDescriptorsIsError4) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> spent;
  // The lowered limit keeps this loop short: it copies descriptor 0 until the host refuses, which
  // leaves none for Reset to open a file with.
  for (int fd = dup(0); fd >= 0; fd = dup(0)) spent.push_back(fd);
  FileRec f;
  FileMode = 0;
  // The result is held back and checked after the descriptors are closed and the limit is
  // restored, so that the test framework does not have to work without them.
  uint16_t error = Reset(f, "TEN.BIN");
  for (int fd : spent) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(error, 4);
  EXPECT_FALSE(f.open);
  EXPECT_EQ(Reset(f, "TEN.BIN"), 0) << "a descriptor free again opens";
  Close(f);
}

TEST_F(FilesTest, ReadsSeeksAndSizes) {
  FileRec f;
  ASSERT_EQ(Reset(f, "MYSONG~1.MOD"), 0);
  EXPECT_EQ(FileSize(f), 300u);
  FarPtr buf = GetMem(300);
  BlockRead(f, buf, 100);
  EXPECT_EQ(PeekB(buf + 99), 99);
  EXPECT_EQ(FilePos(f), 100u);
  EXPECT_EQ(FileSize(f), 300u);
  EXPECT_EQ(FilePos(f), 100u);  // taking the size keeps the position
  Seek(f, 290);
  // From 290 just 10 of the 300 bytes are left. BlockReadSome returns that count, where BlockRead
  // would end the program with error 100. The first byte is 290 - 251 = 39.
  EXPECT_EQ(BlockReadSome(f, buf, 50), 10);
  EXPECT_EQ(PeekB(buf), 290 % 251);
  EXPECT_TRUE(Eof(f));
  Close(f);
  EXPECT_FALSE(f.open);
}

// Reads anywhere in a file larger than what is read from the host at a time, back and
// forth, get the file's bytes, short at its end and none past it.
TEST_F(FilesTest, ReadsAnywhereInALargeFileGetItsBytes) {
  constexpr uint32_t kSize = 200000;
  dostest::MakeFile(root_, "MUSIC/LARGE.BIN", kSize);
  FileRec f;
  ASSERT_EQ(Reset(f, "LARGE.BIN"), 0);
  FarPtr buf = GetMem(65535);
  struct Case {
    uint32_t pos;
    uint16_t count;
  };
  // The reads cross the 64 KB mark (65530 + 20), take the largest 16-bit count, jump back to 10,
  // run into the end (199990 gives 10 bytes of 100) and start at or beyond it, which gives 0.
  const Case cases[] = {{0, 1000},     {65530, 20}, {65536, 65535}, {131000, 65535}, {10, 10},
                        {199990, 100}, {kSize, 10}, {250000, 10},   {131071, 65535}};
  for (const Case& c : cases) {
    Seek(f, c.pos);
    // Comparing first keeps kSize - c.pos from wrapping to a huge count when the position lies
    // past the end.
    uint16_t expected = uint16_t(std::min<uint32_t>(c.count, c.pos < kSize ? kSize - c.pos : 0));
    ASSERT_EQ(BlockReadSome(f, buf, c.count), expected) << c.pos;
    for (uint32_t i = 0; i < expected; ++i) {
      ASSERT_EQ(PeekB(buf + i), (c.pos + i) % 251) << c.pos << "+" << i;
    }
  }
  // Into the top of memory, the rest at address 0, as the address space wraps.
  Seek(f, 1000);
  // The read goes straight to DOS function 3Fh because it needs an exact DS:DX. FFFF:0000 is
  // linear FFFF0h, so 16 bytes fit below 1 MB and the other 16 land at address 0, over the first
  // four interrupt vectors.
  Regs r;
  r.ah = 0x3F;
  r.bx = f.handle;
  r.cx = 32;
  r.ds = 0xFFFF;
  r.dx = 0x0000;
  Intr(0x21, r);
  EXPECT_EQ(r.ax, 32);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(*LinearPtr(0xFFFF0 + i), (1000 + i) % 251) << i;
  Close(f);
}

TEST_F(FilesTest, WritingAFileIsRefusedAndStandardOutputReachesTheScreen) {
  FileRec f;
  ASSERT_EQ(Reset(f, "TEN.BIN"), 0);
  Regs r;
  r.ah = 0x40;
  r.bx = f.handle;
  r.cx = 1;
  Intr(0x21, r);
  EXPECT_TRUE(r.Carry());
  EXPECT_EQ(r.ax, 5);
  WriteStdout("Hello from DOS.");
  EXPECT_NE(testpc::TextScreen().find("Hello from DOS."), std::string::npos);
}

// RunProgram takes a function without arguments, so the count goes in through a global. The file
// is global too, so that the test can close it after the program has ended.
FileRec g_file;
uint16_t g_count;
void ReadCount() {
  FileMode = 0;
  if (Reset(g_file, "TEN.BIN") != 0) Halt(1);
  BlockRead(g_file, GetMem(64), g_count);
}

TEST_F(FilesTest, AShortReadIsRunTimeError100) {
  // TEN.BIN holds 10 bytes, so 10 is the largest count that reads in full and 11 the smallest that
  // falls short.
  struct Case {
    uint16_t count;
    int exit_code;
  } cases[] = {{10, 0}, {11, 100}, {64, 100}};
  for (const Case& c : cases) {
    g_count = c.count;
    EXPECT_EQ(RunProgram(ReadCount), c.exit_code) << c.count;
    EXPECT_EQ(ErrorAddr.IsNull(), c.exit_code == 0);
    Close(g_file);
  }
}

void ReadUnopened() {
  FileRec f;
  BlockRead(f, GetMem(8), 8);
}

TEST_F(FilesTest, ReadingAFileThatIsNotOpenIsError103) { EXPECT_EQ(RunProgram(ReadUnopened), 103); }

}  // namespace
}  // namespace pc
