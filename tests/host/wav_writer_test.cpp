/*
 * Writes short sounds through host::WavWriter and checks the bytes that reach the file. A test
 * calls Open(), hands over interleaved stereo with TakeFrames(), giving the frame and voice
 * counts, and ends with Finish(); it then reads the file back whole and picks fields out by their
 * offsets in the 44-byte header. The voice count sets the rate of the samples, 617400 Hz divided
 * by it, and the file keeps the 32-voice rate throughout. The cases cover plain copying,
 * resampling, an older file underneath, the header during a run, a pipe and a path that cannot be
 * opened.
 */
#include "host/files/wav_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Each test its own file: ctest may run them at the same time.
std::string TestPath() {
  return std::string(QVMOD_BUILD_DIR) + "/wav_writer_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
// Reads little-endian and needs at + 3 inside the buffer, so callers check the size first. The top
// byte is cast before its shift because 0x80 or more would not fit a signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
// Takes the first sample of each 4-byte frame after the header and ignores an incomplete frame at
// the end.
std::vector<int16_t> Left(const std::vector<uint8_t>& b) {
  std::vector<int16_t> s;
  for (size_t at = 44; at + 4 <= b.size(); at += 4) s.push_back(int16_t(U16(b, at)));
  return s;
}

// The right channel is the left one negated, so the two cannot be mistaken for each other.
std::vector<int16_t> Tone(double hz, double rate, size_t frames) {
  std::vector<int16_t> lr;
  for (size_t i = 0; i < frames; ++i) {
    auto s = int16_t(std::lround(10000 * std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
    lr.push_back(s);
    lr.push_back(int16_t(-s));
  }
  return lr;
}

TEST(WavWriter, Keeps32VoiceFramesAsMadeUnderA19294HzHeader) {
  std::vector<int16_t> lr = {1, -1, 32767, -32768, 5, 6};
  host::WavWriter w;
  ASSERT_TRUE(w.Open(TestPath()));
  w.TakeFrames(lr.data(), 2, 32);
  w.TakeFrames(lr.data() + 4, 1, 32);
  w.Finish();
  EXPECT_TRUE(w.Ok());
  std::vector<uint8_t> b = ReadAll(TestPath());
  ASSERT_EQ(b.size(), 44u + 12);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF length counts everything after its own 8 bytes: 36 bytes of header and 12 of samples.
  EXPECT_EQ(U32(b, 4), 36u + 12);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U16(b, 20), 1);  // PCM
  EXPECT_EQ(U16(b, 22), 2);  // stereo
  // 617400 / 32 is 19293.75, rounded to the whole number the field can hold.
  EXPECT_EQ(U32(b, 24), 19294u);
  EXPECT_EQ(U32(b, 28), 19294u * 4);
  EXPECT_EQ(U16(b, 32), 4);
  EXPECT_EQ(U16(b, 34), 16);
  EXPECT_EQ(U32(b, 40), 12u);
  EXPECT_EQ(std::memcmp(b.data() + 44, lr.data(), 12), 0);
}

// Power-on output at 14 voices (44100 Hz) keeps its length and pitch at the 32-voice rate.
TEST(WavWriter, ResamplesOtherVoiceCountsToTheCardRate) {
  std::vector<int16_t> tone = Tone(441, 44100, 44100);
  std::vector<int16_t> tail = {123, -123, 456, -456};
  host::WavWriter w;
  ASSERT_TRUE(w.Open(TestPath()));
  for (size_t at = 0; at < 44100; at += 1000)
    w.TakeFrames(tone.data() + 2 * at, std::min<size_t>(1000, 44100 - at), 14);
  // These two frames are already at the file's rate, so they must come out unchanged and after all
  // of the resampled sound.
  w.TakeFrames(tail.data(), 2, 32);
  w.Finish();
  std::vector<int16_t> left = Left(ReadAll(TestPath()));
  ASSERT_GT(left.size(), 2u);
  EXPECT_EQ(left[left.size() - 2], 123);
  EXPECT_EQ(left.back(), 456);
  EXPECT_NEAR(double(left.size() - 2), 19293.75, 1.0);

  int crossings = 0;
  double first = -1, last = -1;
  // Finds the pitch from the upward zero crossings, each placed by a straight line between its two
  // samples: -30 followed by 10 crosses 0.75 of a sample after the first. The last two frames are
  // the tail and are left out. N crossings span N - 1 periods, hence the division below.
  for (size_t i = 1; i + 2 < left.size(); ++i) {
    if (left[i - 1] < 0 && left[i] >= 0) {
      double at = double(i - 1) + double(-left[i - 1]) / double(left[i] - left[i - 1]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  double hz = 19293.75 / ((last - first) / (crossings - 1));
  EXPECT_NEAR(hz, 441.0, 0.441);
}

// A file already there is written over and cut to this run's length: nothing of a longer
// file written before is left behind it.
TEST(WavWriter, AFileWrittenOverEndsWithItsOwnFrames) {
  {
    std::ofstream old(TestPath(), std::ios::binary);
    old << std::string(5000, 'x');
  }
  std::vector<int16_t> lr = {7, -7, 8, -8};
  host::WavWriter w;
  ASSERT_TRUE(w.Open(TestPath()));
  w.TakeFrames(lr.data(), 2, 32);
  w.Finish();
  EXPECT_TRUE(w.Ok());
  std::vector<uint8_t> b = ReadAll(TestPath());
  ASSERT_EQ(b.size(), 44u + 8);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(U32(b, 40), 8u);
  EXPECT_EQ(Left(b), (std::vector<int16_t>{7, 8}));
}

// Whatever ends the process, the file holds a whole WAV of the sound so far, but for the
// last second at most.
TEST(WavWriter, TheHeaderFollowsTheFileEverySecondOfSound) {
  std::vector<int16_t> lr(2 * 1000, 3);
  // Bytes of an earlier, longer file would upset the size checks in the loop.
  std::remove(TestPath().c_str());
  host::WavWriter w;
  ASSERT_TRUE(w.Open(TestPath()));
  for (uint32_t frames = 0; frames < 3 * host::kWavRate; frames += 1000) {
    w.TakeFrames(lr.data(), 1000, 32);
    std::vector<uint8_t> b = ReadAll(TestPath());
    ASSERT_GE(b.size(), 44u);
    // The file is read while still being written: the header's lengths must match its size after
    // every call, not only after Finish().
    EXPECT_EQ(U32(b, 40), b.size() - 44);
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    EXPECT_GE(U32(b, 40) / 4 + host::kWavRate, frames + 1000) << "behind by more than a second";
  }
  w.Finish();
  EXPECT_TRUE(w.Ok());
}

// A pipe cannot be sought back to: its header says the length is unknown, as streaming
// readers expect, and all samples follow.
TEST(WavWriter, APipeGetsAHeaderOfUnknownLength) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Opening this path gives the writer its own handle on the pipe's write end.
  std::string path = "/proc/self/fd/" + std::to_string(fds[1]);
  std::vector<int16_t> lr = {7, -7, 8, -8};
  host::WavWriter w;
  ASSERT_TRUE(w.Open(path));
  w.TakeFrames(lr.data(), 2, 32);
  w.Finish();
  EXPECT_TRUE(w.Ok());
  // The read loop ends only when no write end is open, so this one is closed first. The 52 bytes
  // fit in the pipe's buffer, so writing them before anyone reads does not block.
  close(fds[1]);
  std::vector<uint8_t> b;
  uint8_t buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) b.insert(b.end(), buf, buf + n);
  close(fds[0]);
  ASSERT_EQ(b.size(), 44u + 8);
  EXPECT_EQ(U32(b, 4), 0xFFFFFFFFu);
  EXPECT_EQ(U32(b, 40), 0xFFFFFFFFu);
  EXPECT_EQ(Left(b), (std::vector<int16_t>{7, 8}));
}

TEST(WavWriter, ReportsAFileThatCannotBeCreated) {
  host::WavWriter w;
  EXPECT_FALSE(w.Open(std::string(QVMOD_BUILD_DIR) + "/no-such-folder/out.wav"));
  EXPECT_FALSE(w.Ok());
}

}  // namespace
