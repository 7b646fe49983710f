// Damaged and odd module files given to the whole program: each run ends with the fatal
// report its damage calls for, or plays.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "real_songs/real_songs.h"
#include "support/mod_writer.h"

namespace realsongs {
namespace {

constexpr char kPrefixSong[] = "freedroid/sound/The_Last_V8.mod";
constexpr char kFlipSong[] = "freedroid/sound/android-commando_hiscore.mod";
constexpr int kFlipShards = 10;
constexpr int kFlipsPerShard = 100;
// The sanitizer build runs about five times slower: it tries every fourth flip only.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kFlipStride = 4;
#else
constexpr int kFlipStride = 1;
#endif

struct Outcome {
  bool plays = false;
  std::string unit, number, message;  // of the report, when it does not play
};

Outcome Plays() { return {true, "", "", ""}; }
Outcome Gusmod(int error, const std::string& message) {
  return {false, "GUSMOD", "Error #" + std::to_string(error), message};
}
Outcome DiskReadError() { return {false, "UNKNOWN", "Error #100", "Disk read error in UNKNOWN."}; }

uint16_t Be16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

// Sample lengths count in full, 2 bytes a word, also from 32768 words on.
uint32_t SampleBytes(const std::vector<uint8_t>& b, size_t s) {
  return 2u * Be16(b, 20 + s * 30 + 22);
}

// What loading the bytes comes to, worked out from the file format alone: the tag, the
// pattern count that the file size gives, and where the file runs out.
Outcome Predict(const std::vector<uint8_t>& b) {
  const size_t n = b.size();
  if (n < 1084) return Gusmod(30, "Unrecognizable MOD format.");
  static const std::pair<const char*, int> kTags[] = {{"M.K.", 4}, {"FLT4", 4}, {"M!K!", 4},
                                                      {"4CHN", 4}, {"FLT8", 8}, {"8CHN", 8},
                                                      {"OCTA", 8}, {"6CHN", 6}};
  std::string tag;
  for (size_t i = 1080; i < 1084 && b[i] != 0; ++i) tag += char(b[i]);
  int channels = 0;
  for (const auto& [text, count] : kTags) {
    if (tag == text) {
      channels = count;
      break;
    }
  }
  if (channels == 0) return Gusmod(31, "Unknown format tag.");
  uint32_t sample_bytes = 0;
  for (size_t s = 0; s < 31; ++s) sample_bytes += SampleBytes(b, s);
  const int32_t quotient = (int32_t(n) - int32_t(sample_bytes + 1084)) / (channels * 256);
  const uint8_t patterns = uint8_t(quotient);
  size_t at = 1084;
  for (int k = 0; k < patterns; ++k) {
    if (k >= 128) return Gusmod(252, "Pattern already in use.");
    at += size_t(channels) * 256;
    if (at > n) return DiskReadError();
  }
  for (size_t s = 0; s < 31 && at != n; ++s) {
    at += SampleBytes(b, s);
    if (at > n) return DiskReadError();
  }
  return Plays();
}

// Runs qvmod on the file for a short while and compares the end with the outcome.
::testing::AssertionResult EndsAs(const fs::path& file, const Outcome& expected,
                                  const char* seconds = "1.5") {
  const host::RunResult r = RunQvmod({"--time-limit", seconds, file.string()});
  const Report report = FindReport(r);
  std::ostringstream problem;
  if (expected.plays) {
    // The time limit ends a song that plays (255); a song that ends by itself ends with 0.
    if (report.found || (r.exit_code != 255 && r.exit_code != 0))
      problem << "expected it to play, got exit code " << r.exit_code;
  } else if (r.exit_code != 1 || report.unit != expected.unit || report.number != expected.number ||
             report.message != expected.message ||
             r.stderr_text != "qvmod: " + file.string() + ": " + expected.number + " " +
                                  expected.message + "\n") {
    // The program's exit code is 0 after its report; the process says that the song failed.
    problem << "expected " << expected.unit << " " << expected.number << " \"" << expected.message
            << "\", exit code 1 and the report's line, got exit code " << r.exit_code;
  }
  if (problem.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << problem.str() << "\n" << r.stdout_text << r.stderr_text;
}

fs::path Dir() { return testsupport::TestFilesDir() / "bad-files"; }

TEST(BadFiles, EveryPrefixOfARealModEndsAsItsLengthSays) {
  const auto games = GamesDir();
  if (!games) GTEST_SKIP() << "the Debian packages with the songs could not be fetched";
  const std::vector<uint8_t> song = ReadBytes(*games / kPrefixSong);
  ASSERT_GT(song.size(), 20000u);
  const fs::path file = Dir() / "PREFIX.MOD";
  for (size_t n = 0; n <= song.size(); n += 1024) {
    const std::vector<uint8_t> prefix(song.begin(), song.begin() + long(n));
    WriteBytes(file, prefix);
    EXPECT_TRUE(EndsAs(file, Predict(prefix))) << "the first " << n << " bytes";
  }
  WriteBytes(file, song);
  EXPECT_TRUE(EndsAs(file, Plays())) << "the whole song";
}

class ByteFlips : public ::testing::TestWithParam<int> {};

TEST_P(ByteFlips, EachEndsAsItsDamageSays) {
  const auto games = GamesDir();
  if (!games) GTEST_SKIP() << "the Debian packages with the songs could not be fetched";
  const std::vector<uint8_t> song = ReadBytes(*games / kFlipSong);
  ASSERT_TRUE(Predict(song).plays);
  const fs::path file = Dir() / "FLIPPED.MOD";
  if (kFlipStride > 1)
    std::printf("sanitizer build: every %dth of the %d flips of this shard\n", kFlipStride,
                kFlipsPerShard);
  std::mt19937 rng(uint32_t(4242 + GetParam()));
  for (int i = 0; i < kFlipsPerShard; ++i) {
    std::vector<uint8_t> damaged = song;
    const size_t at = rng() % damaged.size();
    const uint8_t mask = uint8_t(1 + rng() % 255);
    if (i % kFlipStride != 0) continue;
    damaged[at] ^= mask;
    WriteBytes(file, damaged);
    EXPECT_TRUE(EndsAs(file, Predict(damaged), "1")) << "byte " << at << " xor " << int(mask);
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, ByteFlips, ::testing::Range(0, kFlipShards));

TEST(BadFiles, FilesThatCannotBeSongs) {
  fs::remove_all(Dir());
  WriteBytes(Dir() / "EMPTY.MOD", {});
  fs::create_directories(Dir() / "FOLDER.MOD");
  const struct {
    const char* name;
    Outcome expected;
  } kCases[] = {
      {"EMPTY.MOD", Gusmod(30, "Unrecognizable MOD format.")},
      {"FOLDER.MOD", Gusmod(5, "File access denied.")},
      // The folder's name is not a DOS name: the file is missing, not the path.
      {"MISSING.MOD", Gusmod(2, "Could not locate the requested file.")},
  };
  for (const auto& c : kCases) EXPECT_TRUE(EndsAs(Dir() / c.name, c.expected)) << c.name;
}

// A song of two positions, each a pattern of 64 rows, with one looped sample.
testmod::Mod TwoPositions() {
  testmod::Mod m;
  m.title = "odd song";
  m.samples[0].length = 200;
  m.samples[0].repeat_len = 200;
  m.song_length = 2;
  m.AddPattern();
  m.At(0, 0, 0) = {1, 428, 0, 0};
  return m;
}

TEST(BadFiles, OddNamesAndFlowsPlay) {
  // Speed 1 (effect F01) makes a pattern last 64 ticks, about 1.2 s.
  testmod::Mod spaced = TwoPositions();
  testmod::Mod missing = TwoPositions();
  missing.song_length = 4;
  missing.orders[1] = 5;  // only pattern 0 is in the file
  missing.orders[2] = 200;
  missing.At(0, 0, 1) = {0, 0, 0xF, 0x01};
  testmod::Mod break100 = TwoPositions();
  break100.At(0, 0, 1) = {0, 0, 0xD, 0xA0};
  break100.At(0, 0, 2) = {0, 0, 0xF, 0x01};
  testmod::Mod jump200 = TwoPositions();
  jump200.At(0, 0, 1) = {0, 0, 0xB, 200};
  testmod::Mod jump200_loops = jump200;
  jump200_loops.restart = 0;
  const struct {
    const char* name;
    const testmod::Mod& mod;
    const char* seconds;
    int exit_code;  // 0: the song ended by itself; 255: still playing at the time limit
  } kCases[] = {
      {"my odd song.mod", spaced, "2", 255},     {"MISSING.MOD", missing, "10", 0},
      {"BREAK100.MOD", break100, "5", 0},        {"JUMP200.MOD", jump200, "3", 0},
      {"JUMP200L.MOD", jump200_loops, "3", 255},
  };
  for (const auto& c : kCases) {
    const fs::path file = Dir() / c.name;
    WriteBytes(file, c.mod.Bytes());
    const host::RunResult r = RunQvmod({"--time-limit", c.seconds, file.string()});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.stdout_text << r.stderr_text;
    EXPECT_FALSE(FindReport(r).found) << c.name << "\n" << r.stdout_text;
    if (c.exit_code == 255) {
      ASSERT_FALSE(r.screen_rows.empty());
      EXPECT_EQ(r.screen_rows[0].rfind("odd song, 4 channels.", 0), 0u) << c.name;
    }
  }
}

}  // namespace
}  // namespace realsongs
