#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "player/loop_limit.h"
#include "player/player_control.h"
#include "player_fixture.h"

namespace playertest {
namespace {

using testmod::Cell;

class LoopLimitTest : public PlayerTest {
 protected:
  void TearDown() override {
    LoopLimit = 0;
    PlayerTest::TearDown();
  }
  // Rows processed until the song ends, or -1 when it still plays after `cap` rows.
  int RowsToEnd(int cap = 5000) {
    for (int n = 1; n <= cap; ++n) {
      ProcessRow();
      if (Playing == 0) return n;
    }
    return -1;
  }
};

struct LoopCase {
  std::string name;
  int positions;
  std::function<void(testmod::Mod&)> edit;
  uint16_t limit;
  int rows;  // to the end, -1: never
};

TEST_F(LoopLimitTest, TheSongEndsOnEnteringItsLoopPointOnceTooOften) {
  auto restart = [](int pos) { return [pos](testmod::Mod& m) { m.restart = uint8_t(pos); }; };
  const LoopCase cases[] = {
      {"off: a restart song plays on", 2, restart(0), 0, -1},
      {"restart 0, once", 2, restart(0), 1, 128},
      {"restart 0, twice", 2, restart(0), 2, 256},
      {"restart 1 loops from position 1", 3, restart(1), 1, 192},
      {"restart 1, three times", 3, restart(1), 3, 192 + 2 * 128},
      {"a song that ends by itself ends as before", 2, [](testmod::Mod&) {}, 1, 128},
      {"a jump back", 3,
       [](testmod::Mod& m) {
         m.At(2, 0, 1) = Cell{0, 0, 0xB, 0x01};
       },
       1, 64 + 64 + 1},
      // Play enters position 0 at row 0 once, then at row 10 again and again.
      {"a break: the loop point has its row", 1,
       [](testmod::Mod& m) {
         m.restart = 0;
         m.At(0, 40, 3) = Cell{0, 0, 0xD, 0x10};
       },
       2, 41 + 31 + 31},
      {"a jump to itself", 1,
       [](testmod::Mod& m) {
         m.At(0, 9, 2) = Cell{0, 0, 0xB, 0x00};
       },
       2, 20},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = SimpleSong(c.positions);
    c.edit(m);
    LoopLimit = c.limit;
    PlaceSong(m);
    StartPlaying();
    EXPECT_EQ(RowsToEnd(), c.rows);
    if (c.rows > 0) {
      // It ends as a song with restart byte 127 does: reset to its start.
      EXPECT_EQ(OrderPos, 0);
      EXPECT_EQ(Row, 0);
    }
    StopPlaying();
    DisposeMod(CurrentMod);
  }
}

// What the play loop's position and row keys store, as they store it.
void PageDown() {
  const uint16_t Last = uint16_t(Mod().SongLength - 1);
  if (OrderPos < Last) OrderPos = uint16_t(OrderPos + 1);
  CurPattern = Mod().Orders[OrderPos];
  Row = 0;
  PlayMoved = 1;
}
void PageUp() {
  if (OrderPos > 0) OrderPos = uint16_t(OrderPos - 1);
  CurPattern = Mod().Orders[OrderPos];
  Row = 0;
  PlayMoved = 1;
}
void Up() {
  if (Row > 0) Row = uint16_t(Row - 1);
  PlayMoved = 1;
}
void Down() {
  if (Row < 62) Row = uint16_t(Row + 1);
  PlayMoved = 1;
}

// A song of n empty positions in order, looping from position 0, with jumps.
testmod::Mod Looping(int positions, std::vector<std::pair<int, int>> jumps = {}) {
  auto m = SimpleSong(positions);
  m.restart = 0;
  for (auto [from, to] : jumps) m.At(from, 63, 1) = Cell{0, 0, 0xB, uint8_t(to)};
  return m;
}

struct KeyStep {
  int rows;  // processed before the key
  void (*key)();
};

struct KeyCase {
  std::string name;
  testmod::Mod song;
  uint16_t limit;
  std::vector<KeyStep> steps;
  int rows_after;  // from the last key to the end
};

TEST_F(LoopLimitTest, KeysDoNotCountAsPassesAndEverySongStillEnds) {
  // A song that ends by itself, with a position that loops on itself which only a key reaches.
  auto ends_itself = SimpleSong(3);
  ends_itself.At(1, 63, 1) = Cell{0, 0, 0xB, 0x05};
  ends_itself.At(2, 63, 1) = Cell{0, 0, 0xB, 0x02};
  const KeyCase cases[] = {
      // 100 rows: position 1, row 36 next; the row again, then the song's own end.
      {"Up in the last pattern", Looping(2), 1, {{100, Up}}, 64 - 35},
      {"PgUp to position 0 in the second pass", Looping(2), 2, {{128 + 100, PageUp}}, 128},
      {"Down early in the song", Looping(2), 1, {{5, Down}}, 64 - 6 + 64},
      // The song's path is 0, 1, 3; from position 2 play reaches its loop point.
      {"PgDn onto a position off the path", Looping(4, {{1, 3}}), 1, {{100, PageDown}}, 128},
      // Position 2 loops on itself and the song's path 0, 1 never comes there.
      {"PgDn onto a part that never reaches the loop point",
       Looping(3, {{1, 0}, {2, 2}}),
       1,
       {{100, PageDown}},
       64},
      {"...with two passes", Looping(3, {{1, 0}, {2, 2}}), 2, {{100, PageDown}}, 128},
      {"...and back onto the path, whose entries still count",
       Looping(3, {{1, 0}, {2, 2}}),
       1,
       {{100, PageDown}, {30, PageUp}},
       64},
      {"a song that ends by itself, carried onto a part that loops",
       ends_itself,
       1,
       {{100, PageDown}},
       64},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoopLimit = c.limit;
    PlaceSong(c.song);
    StartPlaying();
    for (const KeyStep& step : c.steps) {
      for (int i = 0; i < step.rows; ++i) ProcessRow();
      ASSERT_NE(Playing, 0);
      step.key();
    }
    EXPECT_EQ(RowsToEnd(), c.rows_after);
    StopPlaying();
    DisposeMod(CurrentMod);
  }
}

TEST_F(LoopLimitTest, StartPlayingForgetsTheLastSong) {
  auto m = SimpleSong(2);
  m.restart = 0;
  LoopLimit = 1;
  PlaceSong(m);
  StartPlaying();
  for (int i = 0; i < 127; ++i) ProcessRow();
  StartPlaying();
  EXPECT_EQ(RowsToEnd(), 128);
}

TEST(LoopLimitSetting, IsAWholeNumberOfPassesInTheDosEnvironment) {
  const struct {
    const char* value;  // nullptr: not set
    uint16_t limit;
  } cases[] = {
      {"2", 2}, {"65535", 65535}, {"0", 0},  {nullptr, 0},
      {"", 0},  {"65536", 0},     {"2x", 0}, {" 2", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "not set");
    pc::MachineSettings settings;
    settings.environment = {{"PATH", "C:\\DOS"}};
    if (c.value) settings.environment.emplace_back(LoopLimitVariable, c.value);
    pc::Boot(settings);
    const pc::Time before = pc::Now();
    LoopLimitStart();
    ReadLoopLimit();
    EXPECT_EQ(LoopLimit, c.limit);
    EXPECT_EQ(pc::Now(), before) << "reading the setting takes no time on the PC";
  }
  LoopLimit = 0;
}

}  // namespace
}  // namespace playertest
