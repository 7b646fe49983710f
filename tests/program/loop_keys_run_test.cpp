// The loop limit in whole headless runs: --loops reaches the program, and the position and
// row keys move play without adding passes, seen in when the run ends.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

#include "support/mod_writer.h"
#include "support/qvmod_run.h"

namespace {

namespace fs = std::filesystem;

// Rows of 3 ticks, 19 interrupts of 1191 clocks each.
constexpr double kRow = 3 * 19 * 1191 / 1193182.0;
constexpr double kPattern = 64 * kRow;

// n positions in order at speed 3, looping from position 0, with jumps at the last row.
testmod::Mod Looping(int positions, std::vector<std::pair<int, int>> jumps = {}) {
  testmod::Mod m;
  m.song_length = uint8_t(positions);
  m.restart = 0;
  for (int p = 0; p < positions; ++p) {
    m.AddPattern();
    m.orders[p] = uint8_t(p);
  }
  m.At(0, 0, 0) = testmod::Cell{1, 428, 0xF, 0x03};
  for (auto [from, to] : jumps) m.At(from, 63, 1) = testmod::Cell{0, 0, 0xB, uint8_t(to)};
  m.samples[0].length = 500;
  return m;
}

struct Ended {
  int exit_code;
  double at;  // seconds of virtual time
};

Ended PlayUntilItEnds(const testmod::Mod& song, std::vector<std::string> words,
                      std::vector<std::pair<std::string, std::string>> environment = {}) {
  const fs::path dir = qvrun::FreshFolder("loop-keys");
  testmod::WriteFile(dir / "SONG.MOD", song.Bytes());
  qvrun::Run run;
  run.cwd = dir;
  run.environment = std::move(environment);
  // A time limit that ends the song says so; nothing else is said.
  const auto limit = std::find(words.begin(), words.end(), "--time-limit");
  const std::string said =
      limit == words.end() ? ""
                           : "qvmod: SONG.MOD: ended at the time limit, " + *(limit + 1) + " s\n";
  run.words = std::move(words);
  run.words.insert(run.words.end(), {"--dump", (dir / "end.txt").string(), "SONG.MOD"});
  const host::RunResult r = run.Go();
  EXPECT_EQ(r.stderr_text, said);
  return {r.exit_code, qvrun::ReadDump(dir / "end.txt").at};
}

TEST(LoopKeys, KeysMovePlayWithoutAddingPasses) {
  // The song starts within half a second; the keys fall in the pattern the case names.
  const struct {
    const char* what;
    testmod::Mod song;
    const char* loops;
    std::string key;
    double low, high;  // the run's end against the run without the key
  } cases[] = {
      {"Up in the last pattern", Looping(2), "1", "5.8:Up", kRow, kRow},
      {"Down early in the song", Looping(2), "1", "1.5:Down", -kRow, -kRow},
      // Position 0 once more, and the part of position 1 played before the key.
      {"PgUp to position 0 in the second pass", Looping(2), "2", "13:PgUp", kPattern + kRow,
       2 * kPattern},
      // The song's path is 0, 1, 3: position 2 instead of the rest of position 1.
      {"PgDn onto a position off the song's path", Looping(4, {{1, 3}}), "1", "5.8:PgDn", kRow,
       kPattern},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ended plain = PlayUntilItEnds(c.song, {"--loops", c.loops});
    const Ended keyed = PlayUntilItEnds(c.song, {"--loops", c.loops, "--keys", c.key});
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(keyed.exit_code, 0);
    const double later = keyed.at - plain.at;
    EXPECT_GE(later, c.low - 0.002);
    EXPECT_LE(later, c.high + 0.002);
  }
}

TEST(LoopKeys, OnlyLoopsSetsTheLimitNotTheHostsEnvironment) {
  const testmod::Mod song = Looping(2);
  const Ended once = PlayUntilItEnds(song, {"--loops", "1"});
  EXPECT_EQ(once.exit_code, 0);
  EXPECT_NEAR(PlayUntilItEnds(song, {"--loops", "2"}).at - once.at, 2 * kPattern, 0.002);
  const Ended forever =
      PlayUntilItEnds(song, {"--loops", "0", "--time-limit", "20"}, {{"QVLOOPS", "1"}});
  EXPECT_EQ(forever.exit_code, 255);
  EXPECT_EQ(PlayUntilItEnds(song, {"--loops", "1"}, {{"qvloops", "3"}}).at, once.at);
}

}  // namespace
