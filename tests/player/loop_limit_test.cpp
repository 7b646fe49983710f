#include <gtest/gtest.h>

#include <functional>
#include <string>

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
      {"a jump back", 3, [](testmod::Mod& m) { m.At(2, 0, 1) = Cell{0, 0, 0xB, 0x01}; }, 1,
       64 + 64 + 1},
      // Play enters position 0 at row 0 once, then at row 10 again and again.
      {"a break: the loop point has its row", 1,
       [](testmod::Mod& m) {
         m.restart = 0;
         m.At(0, 40, 3) = Cell{0, 0, 0xD, 0x10};
       },
       2, 41 + 31 + 31},
      {"a jump to itself", 1, [](testmod::Mod& m) { m.At(0, 9, 2) = Cell{0, 0, 0xB, 0x00}; }, 2,
       20},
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

TEST_F(LoopLimitTest, PositionAndRowKeysStartTheRecordAfresh) {
  auto m = SimpleSong(2);
  m.restart = 0;
  LoopLimit = 1;
  PlaceSong(m);
  StartPlaying();
  for (int i = 0; i < 100; ++i) ProcessRow();  // position 1, row 36
  // As the position key back to position 0 leaves play.
  OrderPos = 0;
  CurPattern = Mod().Orders[0];
  Row = 0;
  ForgetEntered = 1;
  EXPECT_EQ(RowsToEnd(), 128);

  // A row key: the record starts at position 0, row 6, which play enters no more, so
  // position 1 is the loop point.
  StartPlaying();
  for (int i = 0; i < 5; ++i) ProcessRow();
  Row = 6;
  ForgetEntered = 1;
  EXPECT_EQ(RowsToEnd(), 58 + 64 + 64);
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

}  // namespace
}  // namespace playertest
