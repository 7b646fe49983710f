/*
 * Steps the sequencer by hand and reads back what it did to the simulated voices, the channel
 * states and the play position. A test edits a SimpleSong, passes it to Start, calls ProcessRow as
 * often as it needs and compares registers. The timer is not hooked here, so passing time moves
 * voices but no rows. Expected numbers come from SimpleSong: sample 1 has 198 bytes in card memory
 * and volume 40, which shows as level 80. Tests that loop over cases stop and dispose of each song
 * before the next Start places a new one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "player/player_control.h"
#include "player_fixture.h"

namespace playertest {
namespace {

using testmod::Cell;

class Sequencer : public PlayerTest {
 protected:
  void Start(const testmod::Mod& m) {
    PlaceSong(m);
    StartPlaying();
  }
  void Rows(int n) {
    for (int i = 0; i < n; ++i) ProcessRow();
  }
  // Takes the sample number as a cell holds it, from 1 to 31; 0 means no sample in a cell and must
  // not be passed.
  const InstrRecord& Instr(int s) { return Mod().Instruments[s - 1]; }
};

// Channel 0 starts a note while muted channel 1 gets the same note with a speed command. Sample 3
// has 50 words, so 100 - 2 = 98 bytes reach the card and the voice ends at A + 97. The level is
// twice the volume: 30 gives 60.
TEST_F(Sequencer, NoteStartPlaysTheSampleAtItsPitchAndVolume) {
  auto m = SimpleSong(1);
  m.samples[2].length = 50;
  m.samples[2].volume = 30;
  m.At(0, 0, 0) = Cell{3, 428, 0, 0};
  m.At(0, 0, 1) = Cell{3, 428, 0xF, 0x03};  // muted below: no note, but the effect acts
  Start(m);
  ChannelState[1].On = 0;
  ProcessRow();
  const uint32_t A = Instr(3).Block.Address;
  EXPECT_EQ(Voice(0).frequency, 460);
  EXPECT_EQ(Addr(Voice(0).start), A);
  EXPECT_EQ(Addr(Voice(0).end), A + 97);
  // The voice is already running when it is read, so its position may have moved on a little from
  // the start.
  EXPECT_NEAR(double(Addr(Voice(0).position)), double(A), 2.0);
  EXPECT_TRUE(Voice(0).Running());
  EXPECT_EQ(Voice(0).control & 0x08, 0);
  EXPECT_EQ(Voice(0).volume, VolumeTable[30]);
  EXPECT_EQ(ChannelState[0].Level, 60);
  EXPECT_FALSE(Voice(1).Running());
  EXPECT_EQ(Speed, 3);
  // The placed song fills cells 4..7 with notes and F01 that a 4-channel song never reads.
  EXPECT_FALSE(Voice(4).Running());
  EXPECT_EQ(Row, 1);
}

// Offsets and lengths count words, voice addresses bytes: offset 5 and length 3 give a start of 10
// and an end of 10 + 6 - 1 = 15. Lengths 1 and 2 play the whole sample once, from 0 to 197, while
// 3 loops. 0x8000 is negative as a signed number and so counts as no loop.
TEST_F(Sequencer, LoopFieldsDecideTheLoop) {
  struct Case {
    uint16_t ofs, len;
    bool loops;
    uint32_t start, end;  // from the sample's address
  } cases[] = {
      {0, 1, false, 0, 197},  {4, 2, false, 0, 197},      {5, 3, true, 10, 15},
      {10, 40, true, 20, 99}, {0, 0x8000, false, 0, 197},  // a signed comparison
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "RepeatOfs " << c.ofs << " RepeatLen " << c.len);
    auto m = SimpleSong(1);
    m.samples[0].repeat_ofs = c.ofs;
    m.samples[0].repeat_len = c.len;
    m.At(0, 0, 2) = Cell{1, 214, 0, 0};
    Start(m);
    ProcessRow();
    const uint32_t A = Instr(1).Block.Address;
    EXPECT_EQ(Addr(Voice(2).start), A + c.start);
    EXPECT_EQ(Addr(Voice(2).end), A + c.end);
    EXPECT_EQ((Voice(2).control & 0x08) != 0, c.loops);
    EXPECT_TRUE(Voice(2).Running());
    StopPlaying();
    DisposeMod(CurrentMod);
  }
}

// A period between two semitones takes the higher pitch: 430 and 452 both get the 460 of period
// 428, and 454 gets the next value down, 434. Periods below 57 map to 0, which leaves a voice
// standing still.
TEST_F(Sequencer, FreqTableMapsPeriodsToTheSemitoneAtOrAbove) {
  struct Case {
    uint16_t period, value;
  } cases[] = {{1712, 115}, {1700, 121}, {428, 460}, {430, 460}, {452, 460},
               {454, 434},  {57, 3457},  {56, 0},    {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(FreqTable[c.period], c.value) << "period " << c.period;
}

// Each channel gets a cell at the edge of what the player accepts, and all four are handled in a
// single row.
TEST_F(Sequencer, OddCellsStillPlaySafely) {
  auto m = SimpleSong(1);
  m.samples[1].length = 1;              // no data in card memory
  m.At(0, 0, 0) = Cell{1, 1800, 0, 0};  // above the table: plays as C-0
  m.At(0, 0, 1) = Cell{1, 0, 0, 0};     // no period: the voice stays on its first byte
  m.At(0, 0, 2) = Cell{2, 428, 0, 0};
  m.At(0, 0, 3) = Cell{32, 428, 0xF, 0x02};  // no such sample: only the effect acts
  Start(m);
  // A marker: if the sample without data started a note, the level would become that sample's
  // instead of staying 7.
  ChannelState[2].Level = 7;
  ProcessRow();
  EXPECT_EQ(Voice(0).frequency, 115);
  EXPECT_TRUE(Voice(0).Running());
  EXPECT_EQ(Voice(1).frequency, 0);
  EXPECT_TRUE(Voice(1).Running());
  EXPECT_EQ(ChannelState[1].Level, 80);
  EXPECT_FALSE(Voice(2).Running());
  EXPECT_EQ(ChannelState[2].Level, 7);
  EXPECT_FALSE(Voice(3).Running());
  EXPECT_EQ(Speed, 2);
}

// Only effect C changes the volume of a new note, and only up to 0x40: C40 gives volume 64 and
// level 128, while C41 is ignored and the sample's own 40 stays. The other effects listed must
// leave volume, frequency and start position as a plain note sets them, including 9, which does
// not move the start.
TEST_F(Sequencer, EffectsLeaveOrSetTheNoteVolume) {
  struct Case {
    uint8_t effect, param;
    uint16_t volume;
    uint8_t level;
  } cases[] = {
      {0xC, 0x40, VolumeTable[64], 128}, {0xC, 0x41, VolumeTable[40], 80},
      {0xC, 0x00, VolumeTable[0], 0},    {0x1, 0x55, VolumeTable[40], 80},
      {0x2, 0x55, VolumeTable[40], 80},  {0x3, 0x55, VolumeTable[40], 80},
      {0x4, 0x55, VolumeTable[40], 80},  {0x9, 0x55, VolumeTable[40], 80},
      {0xA, 0x55, VolumeTable[40], 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "effect " << int(c.effect) << " param " << int(c.param));
    auto m = SimpleSong(1);
    m.At(0, 0, 0) = Cell{1, 428, c.effect, c.param};
    Start(m);
    ProcessRow();
    EXPECT_EQ(Voice(0).volume, c.volume);
    EXPECT_EQ(ChannelState[0].Level, c.level);
    EXPECT_EQ(Voice(0).frequency, 460);
    EXPECT_NEAR(double(Addr(Voice(0).position)), double(Instr(1).Block.Address), 2.0);
    StopPlaying();
    DisposeMod(CurrentMod);
  }
}

// Muting stops new notes, not volume commands: C20 still sets the voice to volume 32 and the level
// to 64. UpdateLevels then clears the level because the channel is off.
TEST_F(Sequencer, VolumeCommandOnAMutedChannelShowsUntilTheNextLevelUpdate) {
  auto m = SimpleSong(1);
  m.At(0, 0, 0) = Cell{1, 428, 0, 0};
  m.At(0, 1, 0) = Cell{0, 0, 0xC, 0x20};
  Start(m);
  ProcessRow();
  ChannelState[0].On = 0;
  ProcessRow();
  EXPECT_EQ(Voice(0).volume, VolumeTable[32]);
  EXPECT_EQ(ChannelState[0].Level, 64);
  UpdateLevels();
  EXPECT_EQ(ChannelState[0].Level, 0);
}

// The master volume is a percentage applied to the table value with integer division, so 1 leaves
// a hundredth, rounded down.
TEST_F(Sequencer, MasterVolumeScalesNoteStarts) {
  auto m = SimpleSong(1);
  m.At(0, 0, 0) = Cell{1, 428, 0, 0};
  Start(m);
  MasterVolume.Set(1);
  ProcessRow();
  EXPECT_EQ(Voice(0).volume, VolumeTable[40] / 100);
}

// One update lowers a running voice's level by one, 80 to 79. Channel 1 drops to 0 because its two
// bytes at the highest pitch are over within the wait, channel 2 because it is muted, even though
// its voice started.
TEST_F(Sequencer, LevelsFallWhileTheVoiceRunsAndDropWhenItStops) {
  auto m = SimpleSong(1);
  m.samples[1].length = 2;  // 2 bytes in card memory: over at once
  m.At(0, 0, 0) = Cell{1, 428, 0, 0};
  m.At(0, 0, 1) = Cell{2, 57, 0, 0};
  m.At(0, 0, 2) = Cell{1, 428, 0, 0};
  Start(m);
  ProcessRow();
  ChannelState[2].On = 0;
  pc::WaitUntil(pc::Now() + pc::Micros(2000));
  UpdateLevels();
  EXPECT_EQ(ChannelState[0].Level, 79);
  EXPECT_EQ(ChannelState[1].Level, 0);
  EXPECT_EQ(ChannelState[2].Level, 0);
}

TEST_F(Sequencer, ScopesHoldTheNextSampleBytesOrZeros) {
  auto m = SimpleSong(1);
  m.At(0, 0, 0) = Cell{1, 0, 0, 0};  // frequency 0: the voice stays on its first byte
  m.At(0, 0, 1) = Cell{1, 0, 0, 0};
  Start(m);
  ProcessRow();
  ChannelState[1].On = 0;
  // A stale byte, so the zeros expected below prove that the capture clears a muted channel and
  // does not merely skip it.
  ChannelState[1].Scope[5] = 9;
  CaptureScopes();
  for (int i = 0; i < 80; ++i) {
    EXPECT_EQ(ChannelState[0].Scope[i], int8_t(i + 3)) << i;  // file byte i + 2 holds i + 3
    EXPECT_EQ(ChannelState[1].Scope[i], 0);
  }
}

// The song has eight channels, so a stop that covered just the usual four would leave voices 4 to
// 7 running. Playing again must also bring the position back to the start, as one row has been
// processed.
TEST_F(Sequencer, StopPlayingSilencesEveryChannelOfTheSong) {
  auto m = SimpleSong(1, 8);
  m.tag = "8CHN";
  for (int c = 0; c < 8; ++c) m.At(0, 0, c) = Cell{1, 428, 0, 0};
  Start(m);
  ProcessRow();
  for (int c = 0; c < 8; ++c) EXPECT_TRUE(Voice(c).Running()) << c;
  StopPlaying();
  EXPECT_EQ(Playing, 0);
  for (int c = 0; c < 8; ++c) {
    EXPECT_FALSE(Voice(c).Running()) << c;
    EXPECT_EQ(Voice(c).volume, 0) << c;
  }
  StartPlaying();
  EXPECT_EQ(OrderPos, 0);
  EXPECT_EQ(Row, 0);
  EXPECT_EQ(Voice(1).pan, 13);
  EXPECT_EQ(Voice(6).pan, 2);
}

// One song and the state expected after a number of rows. order_pos and row name the row to be
// played next, not the one just played; a song that ended shows 0, 0.
struct FlowCase {
  std::string name;
  std::function<void(testmod::Mod&)> edit;
  int rows;
  uint16_t order_pos, row;
  bool playing;
  int positions = 2;
};

TEST_F(Sequencer, SongFlowFollowsJumpsBreaksAndTheRestartByte) {
  const FlowCase cases[] = {
      {"last row of a song that ends", [](testmod::Mod&) {}, 127, 1, 63, true},
      {"restart 127 ends the song", [](testmod::Mod&) {}, 128, 0, 0, false},
      {"restart 0 loops", [](testmod::Mod& m) { m.restart = 0; }, 128, 0, 0, true},
      {"restart past the end goes to 0", [](testmod::Mod& m) { m.restart = 5; }, 128, 0, 0, true},
      {"jump and break in one row",
       [](testmod::Mod& m) {
         // The jump gives the position and the break the row. Row 10 is the eleventh row
         // processed, hence 11 rows.
         m.At(0, 10, 1) = Cell{0, 0, 0xB, 0x05};
         m.At(0, 10, 3) = Cell{0, 0, 0xD, 0x16};
       },
       11, 5, 16, true, 8},
      {"jump FF only ends the pattern",
       [](testmod::Mod& m) {
         m.At(0, 3, 0) = Cell{0, 0, 0xB, 0xFF};
       },
       4, 1, 0, true},
      {"break 32 in decimal digits",
       [](testmod::Mod& m) {
         // The two hex digits are read as decimal ones: 3 * 10 + 2 = 32. In the same way 1A gives
         // 10 + 10 = 20, and A0 gives 100, which is past row 63 and becomes 0.
         m.At(0, 0, 2) = Cell{0, 0, 0xD, 0x32};
       },
       1, 1, 32, true},
      {"break 1A is row 20",
       [](testmod::Mod& m) {
         m.At(0, 0, 2) = Cell{0, 0, 0xD, 0x1A};
       },
       1, 1, 20, true},
      {"break to row 100 goes to row 0",
       [](testmod::Mod& m) {
         m.At(0, 0, 2) = Cell{0, 0, 0xD, 0xA0};
       },
       1, 1, 0, true},
      {"jump back from the last pattern",
       [](testmod::Mod& m) {
         m.At(1, 0, 0) = Cell{0, 0, 0xB, 0x00};
       },
       64 + 1, 0, 0, true},
      {"jump past the end ends the song",
       [](testmod::Mod& m) {
         m.At(0, 0, 0) = Cell{0, 0, 0xB, 200};
       },
       1, 0, 0, false},
      {"jump past the end goes to the restart position",
       [](testmod::Mod& m) {
         // The positions are 0 to 7, so 8 is the first one past the end, and the restart position
         // 3 takes over.
         m.restart = 3;
         m.At(0, 0, 0) = Cell{0, 0, 0xB, 8};
       },
       1, 3, 0, true, 8},
      {"orders naming missing patterns play empty rows",
       [](testmod::Mod& m) {
         // The song has patterns 0 to 7 only. Both orders still last 64 rows each, so play reaches
         // position 3 after 3 * 64.
         m.orders[1] = 100;
         m.orders[2] = 200;
       },
       3 * 64, 3, 0, true, 8},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = SimpleSong(c.positions);
    c.edit(m);
    Start(m);
    Rows(c.rows);
    EXPECT_EQ(OrderPos, c.order_pos);
    EXPECT_EQ(Row, c.row);
    EXPECT_EQ(Playing != 0, c.playing);
    // The pattern number is kept beside the position and must agree with it after each kind of
    // move, even when the song has ended.
    EXPECT_EQ(CurPattern, Mod().Orders[OrderPos]);
    StopPlaying();
    DisposeMod(CurrentMod);
  }
}

// The order list has 128 entries. Starting from the last row of position 127 shows the limit in
// one step: with the length taken as 200, play would go on to position 128.
TEST_F(Sequencer, SongLengthAbove128IsUsedAs128) {
  auto m = SimpleSong(1);
  m.song_length = 200;
  Start(m);
  OrderPos = 127;
  Row = 63;
  ProcessRow();
  EXPECT_EQ(Playing, 0);
}

// Channels are handled in ascending order, so channel 3 overwrites the 3 set by channel 0. 0x7D is
// stored as a speed of 125 like a small value.
TEST_F(Sequencer, TheLastChannelWithASpeedWins) {
  auto m = SimpleSong(1);
  m.At(0, 0, 0) = Cell{0, 0, 0xF, 0x03};
  m.At(0, 0, 3) = Cell{0, 0, 0xF, 0x7D};
  Start(m);
  ProcessRow();
  EXPECT_EQ(Speed, 125);
}

}  // namespace
}  // namespace playertest
