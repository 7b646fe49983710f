// The play loop's keys in whole headless runs: key scripts through the keyboard controller
// and the program's own INT 09h handler, checked on timed dumps of the text view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "program/marked_song.h"
#include "support/mod_writer.h"
#include "support/qvmod_run.h"
#include "ultrasound/gf1_registers.h"

namespace {

namespace fs = std::filesystem;

// Row line of the pattern window for pattern row r, or the blank line past row 63.
std::string WindowLine(const testmod::Mod& m, int pattern, int r, int first) {
  if (r > 63) {
    std::string line = "║    │";
    for (int k = 0; k < 4; ++k) line += std::string(17, ' ') + (k < 3 ? "│" : "║");
    return line;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "║ %2d │ ", r);
  std::string line = buf;
  for (int k = 0; k < 4; ++k) {
    const testmod::Cell& c = m.patterns[size_t(pattern)][size_t(r * m.channels + first + k)];
    std::snprintf(buf, sizeof buf, "%2d   ---   %02X%02X", c.sample, c.effect, c.param);
    line += buf;
    line += k < 3 ? " │ " : " ║";
  }
  return line;
}

std::string Header(int pos, int last_pos, int pattern, int row) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Script:%3d /%3d  Pattern: %3d  Line: %2d", pos, last_pos, pattern,
                row);
  return buf;
}

class SongKeys : public ::testing::Test {
 protected:
  // Plays the song from the command line with the key script and returns the text screen
  // dumped at the given time; the run ends just after it.
  qvrun::Screen ShotOf(const testmod::Mod& song, const std::string& keys, double at) {
    dir_ = qvrun::FreshFolder("song-keys");
    testmod::WriteFile(dir_ / "SONG.MOD", song.Bytes());
    const fs::path shot = dir_ / "shot.txt";
    qvrun::Run run;
    run.cwd = dir_;
    run.words = {"--keys",       keys,
                 "--shot",       std::to_string(at) + ":" + shot.string(),
                 "--time-limit", std::to_string(at + 0.1),
                 "SONG.MOD"};
    result_ = run.Go();
    EXPECT_EQ(result_.exit_code, 255) << "the time limit ends the run";
    EXPECT_EQ(result_.stderr_text.rfind("qvmod: SONG.MOD: ended at the time limit, ", 0), 0u)
        << result_.stderr_text;
    return qvrun::ReadDump(shot);
  }

  // The header's position fields and the whole pattern window, current row highlighted.
  void ExpectPosition(const qvrun::Screen& s, const testmod::Mod& m, int pos, int pattern, int row,
                      int first = 0) {
    EXPECT_EQ(s.Text(1, 40, 39), Header(pos, m.song_length - 1, pattern, row));
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(s.Text(7 + i, 1, 78), WindowLine(m, pattern, row + i, first))
          << "screen row " << 7 + i;
      for (int col = 1; col <= 78; ++col) {
        ASSERT_EQ(s.Attr(7 + i, col), i == 0 ? 0x1F : 0x07)
            << "screen row " << 7 + i << " column " << col;
      }
    }
  }

  fs::path dir_;
  host::RunResult result_;
};

TEST_F(SongKeys, PositionAndRowKeysStopAtTheEnds) {
  const testmod::Mod song = MarkedSong(4, {0, 2, 1});
  // The song itself moves from row 0 to row 1 just after it starts, then not for 5 s.
  const struct {
    const char* what;
    const char* keys;
    double shot;
    int pos, pattern, row;
  } cases[] = {
      {"taps move one row each", "1:Down 1.2:Down", 1.5, 0, 0, 3},
      {"Page Down on the last position restarts its pattern",
       "1:+PgDn 2:-PgDn 2.5:+Down 3:-Down 3.5:PgDn", 4, 2, 1, 0},
      {"Page Up on the first position restarts its pattern", "1:+Down 1.5:-Down 2:PgUp", 2.5, 0, 0,
       0},
      {"Page Down is tested before Page Up", "1:+PgUp 1:+PgDn 1.04:-PgDn 1.04:-PgUp", 1.5, 1, 2, 0},
      {"Down held stops at row 62", "0.6:+Down 4.6:-Down", 4.7, 0, 0, 62},
      {"Up held, and tested before Down, stops at row 0",
       "1:+Down 1.5:-Down 2:+Down 2:+Up 3:-Down 3:-Up", 3.2, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qvrun::Screen s = ShotOf(song, c.keys, c.shot);
    ASSERT_TRUE(s.Valid());
    ExpectPosition(s, song, c.pos, c.pattern, c.row);
  }
}

TEST_F(SongKeys, LeftAndRightChooseTheShownChannelsWithinTheSong) {
  const struct {
    int channels;
    const char* keys;
    double shot;
    int first;
  } cases[] = {
      {4, "1:+Right 2:-Right", 2.5, 0},          {6, "1:+Right 2:-Right", 2.5, 2},
      {8, "1:+Right 2:-Right", 2.5, 4},          {8, "1:+Right 2:-Right 3:+Left 4:-Left", 4.5, 0},
      {8, "1:Right 1.2:Right 1.4:Left", 1.8, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, keys " + c.keys);
    const testmod::Mod song = MarkedSong(c.channels, {0});
    qvrun::Screen s = ShotOf(song, c.keys, c.shot);
    ASSERT_TRUE(s.Valid());
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(s.Text(3, 11 + 18 * k, 9), "Channel " + std::to_string(c.first + k + 1));
    }
    ExpectPosition(s, song, 0, 0, 1, c.first);
  }
}

TEST_F(SongKeys, DigitsSwitchOnlyTheSongsChannels) {
  const struct {
    int channels;
    const char* keys;
    std::vector<int> on;  // channels 1 to 8; those beyond the song were never switched on
  } cases[] = {
      {4, "1:3 1.5:5 2:0 2.5:9", {1, 1, 0, 1, 0, 0, 0, 0}},
      {4, "1:3 1.5:3", {1, 1, 1, 1, 0, 0, 0, 0}},
      {6, "1:6 1.5:7 2:8", {1, 1, 1, 1, 1, 0, 0, 0}},
      {8, "1:8 1.5:1", {0, 1, 1, 1, 1, 1, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, keys " + c.keys);
    qvrun::Screen s = ShotOf(MarkedSong(c.channels, {0}), c.keys, 3);
    ASSERT_TRUE(s.Valid());
    for (int ch = 0; ch < 8; ++ch) {
      const uint8_t attr = c.on[size_t(ch)] ? 0x4F : 0x07;
      EXPECT_EQ(s.Text(16 + ch, 3, 1), std::to_string(ch + 1));
      EXPECT_EQ(s.Attr(16 + ch, 3), attr) << "number of channel " << ch + 1;
      if (ch < 4) {
        for (int col = 11 + 18 * ch; col < 20 + 18 * ch; ++col) {
          EXPECT_EQ(s.Attr(3, col), attr) << "header of channel " << ch + 1 << ", column " << col;
        }
      }
    }
  }
}

TEST_F(SongKeys, VolumeKeysStayWithin1And100) {
  const struct {
    const char* keys;
    int volume;
  } cases[] = {
      {"1:KpMinus 1.5:KpMinus", 98},
      {"1:+KpMinus 7.5:-KpMinus", 1},  // 99 steps of about 52 ms, then more
      {"1:+KpMinus 1.5:-KpMinus 2:+KpPlus 3.5:-KpPlus", 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ShotOf(MarkedSong(4, {0}), c.keys, 8);
    EXPECT_EQ(MasterVolume.Peek(), c.volume);
  }
}

}  // namespace
