/*
 * Checks the 80 by 25 text screen cell by cell, both characters and colours. The fixture builds a
 * small song in simulated memory and sets the shared player state: channel levels, on bytes,
 * pattern, order and row. DrawTextScreen must come first, as it lays out the fixed parts, and each
 * UpdateTextView then brings the moving parts in line with that state. Tests change the song or
 * the state between passes and look for leftovers of the previous pass. Rows and columns count
 * from 1 here but from 0 in the screen helpers, hence the many subtractions of 1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/screen/cp437.h"
#include "main/banner.h"
#include "main/play_module.h"
#include "main/text_view.h"
#include "platform/core/machine.h"
#include "platform/rtl/heap.h"
#include "player/player_state.h"
#include "song/mod_record.h"
#include "support/screen_text.h"

namespace {

// A screen row (from 1) as UTF-8, all 80 columns.
std::string Utf8Row(int row) {
  // One CP437 character can become several UTF-8 bytes, so the result is compared as a whole and
  // never indexed by column.
  std::string out;
  for (int c = 0; c < 80; ++c) host::AppendCp437(out, screen::Char(c, row - 1));
  return out;
}

// Attributes of columns first..last (from 1) of a row, all expected equal to attr.
::testing::AssertionResult Coloured(int row, int first, int last, uint8_t attr) {
  // Stops at the first wrong cell and names it. A range whose first column is beyond its last
  // checks nothing and succeeds.
  for (int c = first; c <= last; ++c) {
    if (screen::Attr(c - 1, row - 1) != attr) {
      return ::testing::AssertionFailure()
             << "row " << row << " column " << c << " has " << int(screen::Attr(c - 1, row - 1))
             << ", not " << int(attr);
    }
  }
  return ::testing::AssertionSuccess();
}

void PutCell(int pattern, int row, int ch, uint8_t sample, uint8_t note, uint8_t effect,
             uint8_t param) {
  // A stored row has room for 8 channels of 6 bytes, 48 in all, even when the song has only 4. Row
  // 60, channel 3 is at 60 * 48 + 3 * 6 = 2898. The pattern's block must be allocated already.
  PatternCell& c = pc::At<PatternCell>(Mod().Patterns[pattern] + uint32_t(row * 48 + ch * 6));
  // The initialisers follow the field order of PatternCell, in which the note comes last, unlike
  // in this function's parameters.
  c = PatternCell{sample, 0, effect, param, note};
}

class TextView : public ::testing::Test {
 protected:
  void SetUp() override {
    // Boot comes before everything else, since the start functions and the allocations below work
    // on the machine it sets up.
    pc::Boot(pc::MachineSettings{});
    BannerStart();
    TextViewStart();
    PlayModuleStart();
    // CurrentMod is a global that outlives a test, so the old pointer is dropped before CreateMod
    // fills it again.
    CurrentMod = pc::kNull;
    CreateMod(CurrentMod);
    ModRecord& m = Mod();
    m.ModName = "Test Song";
    m.Channels = 4;
    m.SongLength = 3;
    m.NumPats = 1;
    m.Patterns[0] = pc::GetMem(PatternBytes);
    // All-zero cells are what the window shows as sample 0, note --- and effect 0000.
    std::memset(pc::Ptr(m.Patterns[0]), 0, PatternBytes);
    // Sample numbers start at 1, so this is sample 1 and index 30 is sample 31. The name has 22
    // characters and fills its field exactly.
    m.Instruments[0].InstrName = "A long sample name 22c";
    m.Instruments[30].InstrName = "Lead";
    // Note 25 is C-2: (25 - 1) / 12 gives octave 2 with remainder 0, the C. The effect and its
    // parameter appear together as 0C40.
    PutCell(0, 0, 0, 31, 25, 0x0C, 0x40);
    PutCell(0, 0, 1, 40, 61, 0x0F, 0x06);  // a sample number beyond the 31 samples
    PutCell(0, 0, 2, 1, 60, 0x00, 0x00);
    PutCell(0, 60, 3, 31, 1, 0x0B, 0x02);
    PutCell(0, 63, 0, 2, 13, 0x0D, 0x10);
    for (auto& ch : ChannelState) {
      ch.On.Set(1);
      ch.Level.Set(0);
    }
    // Indexes 1 and 5 are the channels shown as 2 and 6. The second lies beyond the song's 4
    // channels, yet its summary row must show it as off.
    ChannelState[1].On.Set(0);
    ChannelState[5].On.Set(0);
    CurPattern.Set(0);
    // The header shows this position unchanged and the song length less one, so position 1 of
    // length 3 reads 1 / 2.
    OrderPos.Set(1);
    Row.Set(0);
  }
};

TEST_F(TextView, ScreenAtRowZero) {
  // A meter is level / 8 cells long: 128 gives all 16, 8 gives 1, 0 gives none and 127 gives 15.
  ChannelState[0].Level.Set(128);
  ChannelState[1].Level.Set(8);
  ChannelState[2].Level.Set(0);
  ChannelState[3].Level.Set(127);
  LastSample[3] = 1;  // kept from an earlier song
  DrawTextScreen();
  UpdateTextView();
  // The four summary names each take a different path. Channel 1 plays sample 31, channel 2 has a
  // number without a name, channel 3 is silent at level 0, and channel 4's cell holds sample 0, so
  // it keeps the remembered sample 1.
  const char* expected[] = {
      "Test Song, 4 channels.                 Script:  1 /  2  Pattern:   0  Line:  0  ",
      "╔════╤═════════════════╤═════════════════╤═════════════════╤═════════════════╗  ",
      "║    │    Channel 1    │    Channel 2    │    Channel 3    │    Channel 4    ║  ",
      "╟────┼────┬─────┬──────┼────┬─────┬──────┼────┬─────┬──────┼────┬─────┬──────╢  ",
      "║    │Inst│Note │Effect│Inst│Note │Effect│Inst│Note │Effect│Inst│Note │Effect║  ",
      "╟────┼────┴─────┴──────┼────┴─────┴──────┼────┴─────┴──────┼────┴─────┴──────╢  ",
      "║  0 │ 31   C-2   0C40 │ 40   +++   0F06 │  1   B-4   0000 │  0   ---   0000 ║  ",
      "║  1 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 ║  ",
      "║  2 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 ║  ",
      "║  3 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 ║  ",
      "║  4 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 ║  ",
      "║  5 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 ║  ",
      "║  6 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 ║  ",
      "║  7 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 ║  ",
      "╠═══╤╧═════════════════╧═════╦═══════════╧══════╦══════════╧═════════════════╣  ",
      "║ 1 │ Lead                   ║ ═══════════════► ║   Quorvelant MOD Player    ║  ",
      "║ 2 │                        ║ ►                ║ Plus/Minus - volume up/dwn ║  ",
      "║ 3 │                        ║                  ║ PgUp/PgDn - prv/nxt pattrn ║  ",
      "║ 4 │ A long sample name 22c ║ ══════════════►  ║ Left/Rght - channel disply ║  ",
      "║ 5 │                        ║                  ║ Up/Down - prv/nxt MOD line ║  ",
      "║ 6 │                        ║                  ║ 1..8 - turn channel on/off ║  ",
      "║ 7 │                        ║                  ║ Enter - change the display ║  ",
      "║ 8 │                        ║                  ║ Alt-X - quit  Esc - files  ║  ",
      "╚═══╧════════════════════════╩══════════════════╩════════════════════════════╝  ",
      "                                                                                ",
  };
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Utf8Row(row), expected[row - 1]) << "row " << row;

  EXPECT_TRUE(Coloured(1, 1, 80, 0x07));
  EXPECT_TRUE(Coloured(3, 1, 10, 0x07));
  EXPECT_TRUE(Coloured(3, 11, 19, 0x4F));  // channel 1 is on
  EXPECT_TRUE(Coloured(3, 20, 46, 0x07));  // channel 2 is off
  EXPECT_TRUE(Coloured(3, 47, 55, 0x4F));
  EXPECT_TRUE(Coloured(7, 1, 78, 0x1F));  // the current row
  EXPECT_TRUE(Coloured(8, 1, 78, 0x07));
  for (int row = 16; row <= 23; ++row) {
    // All eight summary rows are checked, though the song has 4 channels; only channels 2 and 6
    // are off.
    bool on = row - 16 != 1 && row - 16 != 5;
    EXPECT_TRUE(Coloured(row, 3, 3, on ? 0x4F : 0x07)) << "channel number " << row - 15;
    // The meter's colours belong to the columns and not to its length: 5 + 5 + 4 + 2 cells make up
    // the 16.
    EXPECT_TRUE(Coloured(row, 32, 36, 0x02));
    EXPECT_TRUE(Coloured(row, 37, 41, 0x04));
    EXPECT_TRUE(Coloured(row, 42, 45, 0x0C));
    EXPECT_TRUE(Coloured(row, 46, 47, 0x0E));
  }
  EXPECT_TRUE(Coloured(16, 53, 73, 0x1F));
  EXPECT_TRUE(Coloured(17, 51, 60, 0x0F));
  EXPECT_TRUE(Coloured(17, 61, 76, 0x0E));
  EXPECT_TRUE(Coloured(23, 51, 55, 0x0F));
  EXPECT_TRUE(Coloured(23, 56, 64, 0x0E));
  EXPECT_TRUE(Coloured(23, 65, 67, 0x0F));
  EXPECT_TRUE(Coloured(23, 68, 75, 0x0E));
  // The bottom row holds only spaces, so its colour is the one thing to check.
  EXPECT_TRUE(Coloured(25, 1, 80, 0x4F));
  // The number is remembered as it stands in the cell, even above 31, so code that looks up a name
  // must check the range itself.
  EXPECT_EQ(LastSample[1], 40);
}

TEST_F(TextView, WindowAtRowSixtyEndsInBlankLines) {
  ChannelState[3].Level.Set(64);
  LastSample[3] = 1;
  DrawTextScreen();
  // This pass puts the long name of sample 1 on the screen, giving the next pass something to
  // overwrite.
  UpdateTextView();
  Row.Set(60);
  UpdateTextView();
  EXPECT_EQ(Utf8Row(1),
            "Test Song, 4 channels.                 Script:  1 /  2  Pattern:   0  Line: 60  ");
  EXPECT_EQ(Utf8Row(7),
            "║ 60 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 │ 31   C-0   0B02 ║  ");
  EXPECT_EQ(Utf8Row(10),
            "║ 63 │  2   C-1   0D10 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 ║  ");
  // A pattern has 64 rows. Starting at row 60, only 60 to 63 fill the first four of the eight
  // window lines, and the rest must be blanked.
  for (int row = 11; row <= 14; ++row) {
    EXPECT_EQ(Utf8Row(row),
              "║    │                 │                 │                 │                 ║  ");
  }
  EXPECT_TRUE(Coloured(7, 1, 78, 0x1F));
  EXPECT_TRUE(Coloured(11, 1, 78, 0x07));
  // The short name replaces the long one of the previous sample completely.
  EXPECT_EQ(Utf8Row(19),
            "║ 4 │ Lead                   ║ ═══════►         ║ Left/Rght - channel disply ║  ");
}

// The window shows the cells as they are at each pass: edited in place, in another shown
// channel, or in a row that comes back.
TEST_F(TextView, WindowFollowsCellsShownChannelsAndRows) {
  Mod().Channels = 8;
  DrawTextScreen();
  UpdateTextView();
  // The cell is edited while its row is already on the screen, with the row number unchanged, so
  // the window may not skip a pass just because Row stayed the same.
  PutCell(0, 1, 3, 9, 2, 0x0A, 0x0B);
  UpdateTextView();
  EXPECT_EQ(Utf8Row(8),
            "║  1 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 │  9   C#0   0A0B ║  ");
  PutCell(0, 1, 7, 3, 4, 0x01, 0x02);
  // The four columns now show indexes 4 to 7, which puts the cell of channel index 7 in the last
  // column.
  FirstShownChannel = 4;
  UpdateTextView();
  EXPECT_EQ(Utf8Row(8),
            "║  1 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 │  3   D#0   0102 ║  ");
  FirstShownChannel = 0;
  // Moving on one row and back shifts the window both ways. Row 0 must return whole, and row 1
  // must show the first edit again, not the one from channel index 7.
  Row.Set(1);
  UpdateTextView();
  Row.Set(0);
  UpdateTextView();
  EXPECT_EQ(Utf8Row(7),
            "║  0 │ 31   C-2   0C40 │ 40   +++   0F06 │  1   B-4   0000 │  0   ---   0000 ║  ");
  EXPECT_EQ(Utf8Row(8),
            "║  1 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 │  9   C#0   0A0B ║  ");
}

TEST_F(TextView, MetersKeepTheirColoursAndHeadersFollowTheOnBytes) {
  DrawTextScreen();
  const struct {
    uint8_t level;
    const char* meter;
  } cases[] = {{0, "                "},  {7, "                "},  {8, "►               "},
               {15, "►               "}, {16, "═►              "}, {128, "═══════════════►"}};
  // The levels lie on both sides of a step: 7 / 8 is 0, 8 and 15 give 1, and 16 gives 2. The arrow
  // is the last lit cell, so it moves right as the bar grows.
  for (const auto& c : cases) {
    ChannelState[0].Level.Set(c.level);
    UpdateTextView();
    std::string meter;
    for (int col = 32; col <= 47; ++col) host::AppendCp437(meter, screen::Char(col - 1, 15));
    EXPECT_EQ(meter, c.meter) << "level " << int(c.level);
    EXPECT_TRUE(Coloured(16, 32, 36, 0x02));
    EXPECT_TRUE(Coloured(16, 46, 47, 0x0E));
  }
  // No UpdateTextView follows, so DrawChannelHeaders alone must recolour both the column heading
  // and the number in the summary row.
  ChannelState[2].On.Set(0);
  DrawChannelHeaders();
  EXPECT_TRUE(Coloured(3, 47, 55, 0x07));
  EXPECT_TRUE(Coloured(18, 3, 3, 0x07));
  ChannelState[2].On.Set(1);
  DrawChannelHeaders();
  EXPECT_TRUE(Coloured(3, 47, 55, 0x4F));
  EXPECT_TRUE(Coloured(18, 3, 3, 0x4F));
}

// Every bar shows its own string's storage, though the meters' strings differ only in length.
TEST_F(TextView, BarsShowTheirStringsStorage) {
  DrawTextScreen();
  // Cases two and three have equal lengths but different letters, so a bar remembered by its
  // length alone would show the wrong text.
  const struct {
    const char* storage;
    uint8_t length;
    const char* shown;
  } cases[] = {{"abcdefghijklmnop", 16, "abcdefghijklmnop"},
               {"abcdefghijklmnop", 3, "nop             "},
               {"ABCDEFGHIJKLMNOP", 3, "NOP             "},
               {"ABCDEFGHIJKLMNOP", 0, "                "}};
  for (const auto& c : cases) {
    pc::PString<16> bar = c.storage;
    // Only the length byte changes and the 16 stored characters stay. PutBar shows the last len of
    // them, so length 3 gives nop, padded with spaces to the full width. Taking the tail is what
    // keeps a meter's arrow at its end.
    bar.len = c.length;
    PutBar(32, 16, 16, bar);
    EXPECT_EQ(screen::RawRow(15).substr(31, 16), c.shown) << c.storage << " at " << int(c.length);
    EXPECT_TRUE(Coloured(16, 32, 36, 0x02));
    EXPECT_TRUE(Coloured(16, 46, 47, 0x0E));
  }
}

// A summary row's name field shows what the channel plays now: a silent channel shows none,
// and a sample renamed (by the next song) shows its new name.
TEST_F(TextView, SummaryNamesFollowTheLevelAndTheSampleName) {
  DrawTextScreen();
  auto name_field = [] {
    // Columns 7 to 28 are the 22 cells of the name field in channel 4's row.
    std::string field;
    for (int col = 7; col <= 28; ++col) host::AppendCp437(field, screen::Char(col - 1, 18));
    return field;
  };
  // The channel's cell in row 0 holds sample 0, so this remembered number stays and the name comes
  // from Instruments[30].
  LastSample[3] = 31;
  const struct {
    uint8_t level;
    const char* name;
    const char* field;
  } cases[] = {{64, "Lead", "Lead                  "},
               {64, "Bass", "Bass                  "},
               {0, "Bass", "                      "},
               {64, "A name of 22 letters!!", "A name of 22 letters!!"},
               {64, "A name of 22 letters", "A name of 22 letters  "}};
  // The order of the cases matters, as each one overwrites the field the previous one left. The
  // last name has 20 characters, so the two exclamation marks before it must be blanked.
  for (const auto& c : cases) {
    ChannelState[3].Level.Set(c.level);
    Mod().Instruments[30].InstrName = c.name;
    UpdateTextView();
    EXPECT_EQ(name_field(), c.field) << c.name << " at level " << int(c.level);
  }
}

TEST_F(TextView, PatternNotLoadedShowsEmptyRows) {
  // The fixture gives a block to pattern 0 only. Number 7 must still appear in the header while
  // the rows read as empty cells.
  CurPattern.Set(7);
  DrawTextScreen();
  UpdateTextView();
  EXPECT_EQ(Utf8Row(1),
            "Test Song, 4 channels.                 Script:  1 /  2  Pattern:   7  Line:  0  ");
  EXPECT_EQ(Utf8Row(7),
            "║  0 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 │  0   ---   0000 ║  ");
}

TEST(NoteNamesTable, NamesByIndex) {
  // An index is 12 * octave + semitone + 1, so B-4 is 12 * 4 + 11 + 1 = 60. Indexes 0 and 61 lie
  // just outside the notes and have names of their own.
  const struct {
    int index;
    const char* name;
  } cases[] = {{0, "---"},  {1, "C-0"},  {2, "C#0"}, {13, "C-1"},
               {25, "C-2"}, {60, "B-4"}, {61, "+++"}};
  for (const auto& c : cases) EXPECT_EQ(NoteNames[size_t(c.index)].View(), c.name) << c.index;
}

}  // namespace
