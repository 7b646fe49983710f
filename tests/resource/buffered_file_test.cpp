/*
 * Checks buffered reading on files whose bytes are computed from their positions, so a byte from
 * the wrong place shows up. A test boots the test PC, usually writes DATA.BIN into the program
 * folder, seen there as drive Q:, and runs a plain function through pc::RunProgram. That function
 * leaves its findings in globals, and the exit code tells whether it finished or was stopped.
 */
#include "resource/buffered_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "support/pc_files.h"
#include "support/qvl_writer.h"

namespace {

// Byte i of a test file.
uint8_t Pattern(int32_t i) { return uint8_t(i * 7 + i / 256); }

void WriteTestFile(const std::string& dir, int32_t size) {
  qvl::Bytes b;
  // The i / 256 term keeps the bytes from repeating every 256: byte 0 is 0 but byte 1024 is 4.
  for (int32_t i = 0; i < size; ++i) b.push_back(Pattern(i));
  qvl::WriteFile(dir + "/DATA.BIN", b);
}

BufferedFile g_file;
uint16_t g_piece;
int g_good_reads;
bool g_bytes_right;

// The loop has no exit of its own: the read that asks for more than is left ends the program
// inside BufRead, so it is not counted.
void ReadPiecesUntilTheEnd() {
  BufOpen(g_file, "Q:\\DATA.BIN");
  for (;;) {
    std::vector<uint8_t> piece(g_piece);
    // Taken before the read, which moves Position on.
    int32_t start = g_file.Position;
    BufRead(g_file, piece.data(), g_piece);
    for (uint16_t i = 0; i < g_piece; ++i) g_bytes_right &= piece[i] == Pattern(start + i);
    ++g_good_reads;
    EXPECT_EQ(BufAtEnd(g_file), g_file.Position == g_file.FileSize);
  }
}

struct PastEndCase {
  int32_t size;
  uint16_t piece;
  // Reads that succeed before the failing one: 3000 bytes in pieces of 800 give three, with 600
  // left over.
  int good_reads;
};

class BufferedFileTest : public ::testing::TestWithParam<PastEndCase> {};

TEST_P(BufferedFileTest, ReadsInPiecesThenStopsAtTheEnd) {
  const PastEndCase& c = GetParam();
  WriteTestFile(testpc::BootWithProgramDir("buffered_file"), c.size);
  g_piece = c.piece;
  g_good_reads = 0;
  g_bytes_right = true;
  EXPECT_EQ(pc::RunProgram(ReadPiecesUntilTheEnd), 2);
  EXPECT_EQ(g_good_reads, c.good_reads);
  EXPECT_TRUE(g_bytes_right);
  // A missing file also ends with exit code 2, so the message settles which error this was.
  EXPECT_NE(testpc::TextScreen().find("Attempt to read past end of file."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BufferedFileTest,
    ::testing::Values(PastEndCase{1024, 21, 48},     // the 49th read refills to nothing
                      PastEndCase{100, 100, 1},      // a read ending at the end succeeds
                      PastEndCase{0, 1, 0},          // an empty file has nothing to give
                      PastEndCase{3000, 800, 3},     // pieces spanning refills
                      PastEndCase{2048, 1, 2048}));  // byte by byte over two full buffers

bool g_same_again;

// The first read takes the whole file; after the seek the second must return bytes 40 to 69.
void SeekBackAfterTheEnd() {
  BufOpen(g_file, "Q:\\DATA.BIN");
  uint8_t all[100], again[30];
  BufRead(g_file, all, 100);
  EXPECT_TRUE(BufAtEnd(g_file));
  BufSeek(g_file, 40);
  EXPECT_FALSE(BufAtEnd(g_file));
  BufRead(g_file, again, 30);
  g_same_again = std::equal(again, again + 30, all + 40);
  BufClose(g_file);
}

TEST(BufferedFile, SeekBackIntoTheBufferAfterTheEndReadsTheSameBytes) {
  WriteTestFile(testpc::BootWithProgramDir("buffered_file"), 100);
  g_same_again = false;
  uint32_t free_before = pc::MemAvail();
  EXPECT_EQ(pc::RunProgram(SeekBackAfterTheEnd), 0);
  EXPECT_TRUE(g_same_again);
  EXPECT_EQ(pc::MemAvail(), free_before);  // the buffer went back
}

std::vector<uint8_t> g_read;

void SeekOutsideTheBuffer() {
  BufOpen(g_file, "Q:\\DATA.BIN");
  BufSeek(g_file, 2500);
  g_read.assign(600, 0);
  BufRead(g_file, g_read.data(), 600);  // crosses the refill at 3524
  BufSeek(g_file, 10);
  // Growing the vector keeps the first 600 bytes, so both reads can be checked after the program
  // has ended.
  g_read.resize(610);
  BufRead(g_file, g_read.data() + 600, 10);
  BufClose(g_file);
}

TEST(BufferedFile, SeekOutsideTheBufferRefillsFromThere) {
  WriteTestFile(testpc::BootWithProgramDir("buffered_file"), 5000);
  EXPECT_EQ(pc::RunProgram(SeekOutsideTheBuffer), 0);
  ASSERT_EQ(g_read.size(), 610u);
  for (int i = 0; i < 600; ++i) ASSERT_EQ(g_read[i], Pattern(2500 + i)) << i;
  for (int i = 0; i < 10; ++i) ASSERT_EQ(g_read[600 + i], Pattern(10 + i)) << i;
}

void OpenMissing() { BufOpen(g_file, "Q:\\MISSING.BIN"); }

TEST(BufferedFile, OpeningAMissingFileEndsWithItsDosCode) {
  testpc::BootWithProgramDir("buffered_file");
  uint32_t free_before = pc::MemAvail();
  EXPECT_EQ(pc::RunProgram(OpenMissing), 2);
  EXPECT_TRUE(pc::ErrorAddr.IsNull());
  EXPECT_EQ(pc::MemAvail(), free_before);  // no buffer was taken
}

}  // namespace
