/*
 * Checks LoadMod and DisposeMod against MOD files built in memory, written to a fresh folder and
 * read back through the emulated PC. The fixture empties the folder and boots the machine; a test
 * then writes a file, resets the card and loads, either directly or under pc::RunProgram when the
 * exit code matters. The file name travels in a global, because the programs run take no
 * arguments. Results are read from the song record, machine memory and card memory, and the last
 * test also plays damaged songs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "player/player_control.h"
#include "player/player_state.h"
#include "player/player_timer.h"
#include "player/sequencer.h"
#include "song/mod_loader.h"
#include "song/mod_record.h"
#include "support/mod_writer.h"
#include "support/test_files.h"
#include "ultrasound/gf1_registers.h"
#include "ultrasound/gus_heap.h"
#include "util/errors.h"

namespace {

namespace fs = std::filesystem;
using testmod::Cell;

fs::path g_dir;
std::string g_name;

// The card reset and its heap made, as the GUSMOD start leaves them.
void PrepareCard() {
  CurrentMod = pc::kNull;
  GusRegistersStart();
  GusHeapStart();
  PlayerStart();
  GUS_SetPorts(0x220);
  GUS_Reset();
  GUS_HeapInit(1024);
  BuildFreqTable();
}

void LoadNamed() {
  PrepareCard();
  LoadMod(pc::PString<255>(g_name));
}

// Loads, plays two seconds on the timer and releases the song.
void LoadAndPlay() {
  PrepareCard();
  LoadMod(pc::PString<255>(g_name));
  pc::SetVector(0x08, pc::kNull);
  InitPlayer();
  MasterVolume = 100;
  StartPlaying();
  pc::WaitUntil(pc::Now() + pc::Seconds(2), [] { return Playing.Peek() == 0; });
  StopPlaying();
  DisposeMod(CurrentMod);
}

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dir = testsupport::TestFilesDir() / "song-loader";
    fs::remove_all(g_dir);
    fs::create_directories(g_dir);
    pc::MachineSettings s;
    s.host_cwd = g_dir.string();
    pc::Boot(s);
  }
  void Write(const std::vector<uint8_t>& bytes, const std::string& name = "SONG.MOD") {
    testmod::WriteFile(g_dir / name, bytes);
    g_name = name;
  }
  void Load(const testmod::Mod& m) {
    Write(m.Bytes());
    PrepareCard();
    LoadMod(pc::PString<255>(g_name));
  }
  int RunLoad(const std::vector<uint8_t>& bytes) {
    Write(bytes);
    ErrorNum = 0;
    return pc::RunProgram(LoadNamed);
  }
  const PatternCell& CellAt(int p, int r, int c) {
    // In memory a row has room for eight cells of 6 bytes, whatever the song's channel count: row
    // 63, channel 3 is at 63 * 48 + 18 = 3042. The reference points into the loaded song, so it
    // must not be used after DisposeMod.
    return pc::At<PatternCell>(Mod().Patterns[p] + uint32_t(r * 48 + c * 6));
  }
};

std::vector<uint8_t> Sized(std::vector<uint8_t> bytes, size_t n) {
  bytes.resize(n, 0);
  return bytes;
}

TEST_F(Loader, RefusalsCarryTheirErrorNumbers) {
  testmod::Mod good;
  good.AddPattern();
  testmod::Mod lower = good;
  lower.tag = "m.k.";
  testmod::Mod odd = good;
  odd.tag = "XM.K";
  testmod::Mod many;  // 129 patterns: slot 128 does not exist
  for (int i = 0; i < 129; ++i) many.AddPattern();
  testmod::Mod short_sample;  // S = 2000 but only 1500 bytes follow: NumPats 0
  short_sample.samples[0].length = 1000;
  testmod::Mod short_pattern;  // NumPats is -1, so 255 patterns are read from a short file
  // With 600 bytes after the header, 600 - 2000 = -1400 bytes are left for patterns; divided by
  // 1024 and truncated that is -1, or 255 in a byte. For short_sample, 1500 - 2000 = -500
  // truncates to 0.
  short_pattern.samples[0].length = 1000;
  // A refusal's address is its call's: the loader's first, second, ... RaiseError.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int exit_code;
    uint16_t error;
    unsigned call;  // 0: a run-time error, not raised
  } cases[] = {
      {"1083 bytes", Sized(good.Bytes(), 1083), 252, 30, 2},
      {"lower-case tag", lower.Bytes(), 252, 31, 3},
      {"tag not in the table", odd.Bytes(), 252, 31, 3},
      {"129 patterns", many.Bytes(), 252, 252, 4},
      {"file ends in a sample", Sized(short_sample.Bytes(), 1084 + 1500), 100, 0, 0},
      {"file ends in a pattern", Sized(short_pattern.Bytes(), 1084 + 600), 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case, as a stale address from the case before could otherwise satisfy the check
    // below.
    ErrorAt = pc::kNull;
    EXPECT_EQ(RunLoad(c.bytes), c.exit_code);
    EXPECT_EQ(ErrorNum, c.error);
    if (c.call != 0) {
      EXPECT_EQ(ErrorAt, pc::CallAddress("song/mod_loader.cpp", "LoadMod", c.call));
    }
  }
  g_name = "NONE.MOD";
  EXPECT_EQ(pc::RunProgram(LoadNamed), 252);
  EXPECT_EQ(ErrorNum, 2);
  EXPECT_EQ(ErrorAt, pc::CallAddress("song/mod_loader.cpp", "LoadMod", 1));
}

TEST_F(Loader, RefusesA1083ByteFileBeforeAllocating) {
  Write(std::vector<uint8_t>(1083, 0));
  PrepareCard();
  // Taken after PrepareCard, and the run below calls LoadMod alone: LoadNamed would prepare the
  // card again and could move the baseline.
  const uint32_t before = pc::MemAvail();
  EXPECT_EQ(pc::RunProgram([] { LoadMod(pc::PString<255>(g_name)); }), 252);
  EXPECT_EQ(pc::MemAvail(), before);
  EXPECT_TRUE(CurrentMod.IsNull());
}

TEST_F(Loader, AReadOnlyFileOpens) {
  testmod::Mod m;
  m.AddPattern();
  Write(m.Bytes());
  // This replaces the whole mode, so no write bit is left: opening the file for writing as well
  // would fail, unless the tests run as root.
  fs::permissions(g_dir / g_name, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(pc::RunProgram(LoadNamed), 0);
}

TEST_F(Loader, HeaderFieldsAndTagsLoadAsStored) {
  struct Case {
    const char* tag;
    uint8_t channels;
  } cases[] = {{"M.K.", 4}, {"FLT4", 4}, {"M!K!", 4}, {"4CHN", 4},
               {"FLT8", 8}, {"8CHN", 8}, {"OCTA", 8}, {"6CHN", 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    testmod::Mod m;
    m.tag = c.tag;
    m.channels = c.channels;
    m.title = "ABCDEFGHIJKLMNOPQRST";  // 20 bytes, no zero
    // 200 exceeds the 128 orders; below, order 201 names no pattern and volume 70 passes the usual
    // 64. Such values must come through unclamped, and the pattern count must still be 1.
    m.song_length = 200;
    m.restart = 77;
    m.orders[0] = 0;
    m.orders[127] = 201;
    m.samples[4] = testmod::Sample{"lead", 3, 0xF7, 70, 0x1234, 0x8001, {}};
    m.AddPattern();
    // The last cell of the pattern lands right only if file rows are stepped by the song's channel
    // count: 24 bytes a row with 6 channels, against 48 in memory.
    m.At(0, 63, c.channels - 1) = Cell{31, 57, 0xE, 0xFF};
    Load(m);
    const ModRecord& M = Mod();
    EXPECT_EQ(M.Channels, c.channels);
    EXPECT_EQ(ChannelCount, c.channels);
    EXPECT_EQ(std::string(M.TagField, 5), std::string(c.tag) + '\0');
    EXPECT_EQ(M.ModName.Str(), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(M.SongLength, 200);
    EXPECT_EQ(M.EndJumpPos, 77);
    EXPECT_EQ(M.Orders[127], 201);
    EXPECT_EQ(M.NumPats, 1);
    const InstrRecord& I = M.Instruments[4];
    EXPECT_EQ(I.InstrName.Str(), "lead");
    EXPECT_EQ(I.InstrLen, 3);
    EXPECT_EQ(I.OrigFTune, 0xF7);
    EXPECT_EQ(I.Volume, 70);
    EXPECT_EQ(I.RepeatOfs, 0x1234);
    EXPECT_EQ(I.RepeatLen, 0x8001);
    const PatternCell& last = CellAt(0, 63, c.channels - 1);
    EXPECT_EQ(last.Sample, 31);
    EXPECT_EQ(last.Period, 57);
    EXPECT_EQ(last.Effect, 0xE);
    EXPECT_EQ(last.EffectParam, 0xFF);
    EXPECT_EQ(Row, 0);
    EXPECT_EQ(Speed, 6);
    // Must come before the next Load, whose PrepareCard clears CurrentMod and would lose track of
    // this song's memory.
    DisposeMod(CurrentMod);
  }
}

TEST_F(Loader, CellsUnpackAndFindTheirDisplayNote) {
  testmod::Mod m;
  m.AddPattern();
  // Raw bytes 12h 34h 5Ch 7Dh.
  m.At(0, 0, 0) = Cell{0x15, 0x234, 0xC, 0x7D};
  m.At(0, 0, 1) = Cell{1, 0, 0, 0};  // no period yet in this channel
  m.At(0, 1, 1) = Cell{0, 428, 0, 0};
  m.At(0, 2, 1) = Cell{1, 0, 0, 0};  // the channel's last period
  m.At(0, 0, 2) = Cell{1, 428, 0, 0};
  m.At(0, 1, 2) = Cell{0, 428, 0, 0};
  m.At(0, 0, 3) = Cell{1, 1800, 0, 0};
  m.At(0, 1, 3) = Cell{2, 0, 0, 0};  // last period 1800 is not in the table
  Load(m);
  const PatternCell& c = CellAt(0, 0, 0);
  EXPECT_EQ(c.Sample, 21);
  EXPECT_EQ(c.Period, 564);
  EXPECT_EQ(c.Effect, 12);
  EXPECT_EQ(c.EffectParam, 0x7D);
  EXPECT_EQ(c.NoteIndex, 20);
  // A cell without a sample shows 0. A sample without a period takes the channel's last one, 428
  // giving 25, and shows 60 when there is none or it is not in the table. A sample with its own
  // unlisted period, here 1800, shows 61.
  struct Case {
    int row, channel;
    uint8_t note;
  } cases[] = {{0, 1, 60}, {1, 1, 0}, {2, 1, 25}, {0, 2, 25}, {1, 2, 0}, {0, 3, 61}, {1, 3, 60}};
  for (const Case& k : cases)
    EXPECT_EQ(CellAt(0, k.row, k.channel).NoteIndex, k.note) << k.row << "," << k.channel;
}

TEST_F(Loader, PatternCountFollowsTheFileSize) {
  testmod::Mod m;
  m.samples[0].length = 10;
  m.AddPattern();
  m.AddPattern();
  const auto bytes = m.Bytes();
  struct Case {
    size_t extra;
    uint8_t patterns;
  } cases[] = {{0, 2}, {1, 2}, {1023, 2}, {1024, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    auto b = bytes;
    // Extra bytes count as a further pattern only once they fill 1024, since the header and the
    // declared sample lengths are fixed and the rest is divided by 1024.
    b.resize(b.size() + c.extra, 0x77);
    Write(b);
    PrepareCard();
    LoadMod(pc::PString<255>(g_name));
    EXPECT_EQ(Mod().NumPats, c.patterns);
    // The sample is read from after the last counted pattern: 1024 bytes late with 3.
    const uint32_t A = Mod().Instruments[0].Block.Address;
    // With 3 patterns the offset is 1084 + 3072 + 2 = 4158, and the 18 bytes from there end
    // exactly at the file's 4176. They are 77h filler, since the real sample now lies inside the
    // third pattern.
    const size_t data = 1084 + 1024 * size_t(c.patterns) + 2;
    for (uint32_t i = 0; i < 18; ++i) EXPECT_EQ(GUS_PeekDRAM(A + i), b[data + i]) << i;
    DisposeMod(CurrentMod);
  }
}

TEST_F(Loader, AnEmptySongOf1084BytesLoads) {
  testmod::Mod m;
  ASSERT_EQ(m.Bytes().size(), 1084u);
  Load(m);
  EXPECT_EQ(Mod().NumPats, 0);
  EXPECT_TRUE(Mod().Patterns[0].IsNull());
}

TEST_F(Loader, SamplesGoToCardMemoryWithoutTheirFirstTwoBytes) {
  testmod::Mod m;
  // One word is 2 bytes, and dropping the first two leaves nothing, so no card block is taken,
  // just as for length 0.
  m.samples[0].length = 1;
  m.samples[1].length = 1000;
  m.samples[2].length = 40000;  // 80000 bytes: beyond 16-bit counts
  m.samples[3].length = 0;
  m.samples[4].length = 300;
  m.AddPattern();
  const auto bytes = m.Bytes();
  Load(m);
  const ModRecord& M = Mod();
  EXPECT_EQ(M.NumPats, 1);
  EXPECT_EQ(M.Instruments[0].Block.Size, 0);
  EXPECT_EQ(M.Instruments[0].Block.Address, 0u);
  EXPECT_EQ(M.Instruments[3].Block.Size, 0);
  // Offsets add the header, the pattern, the samples before and the 2 skipped bytes: sample 1
  // starts at 1084 + 1024 + 2 + 2 = 2112.
  struct Case {
    int sample;
    int32_t size;
    size_t file_offset;
  } cases[] = {{1, 1998, 1084 + 1024 + 2 + 2},
               {2, 79998, 1084 + 1024 + 2 + 2000 + 2},
               {4, 598, 1084 + 1024 + 2 + 2000 + 80000 + 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    const GUSBlock& B = M.Instruments[c.sample].Block;
    EXPECT_EQ(B.Size, c.size);
    for (uint32_t i : {0u, 1u, uint32_t(c.size) / 2, uint32_t(c.size) - 1})
      EXPECT_EQ(GUS_PeekDRAM(B.Address + i), bytes[c.file_offset + i]) << i;
  }
  // The blocks come off the total byte for byte, with no rounding: 82594 used, 965982 left.
  EXPECT_EQ(GUS_MemAvail, 1048576 - 1998 - 79998 - 598);
}

TEST_F(Loader, DisposeModGivesEverythingBack) {
  PrepareCard();
  DisposeMod(CurrentMod);  // nothing loaded: nothing happens
  EXPECT_TRUE(CurrentMod.IsNull());
  testmod::Mod m;
  m.samples[0].length = 500;
  m.samples[1].length = 1;
  m.samples[7].length = 2000;
  for (int i = 0; i < 12; ++i) m.AddPattern();
  Write(m.Bytes());
  const uint32_t heap = pc::MemAvail();
  const int32_t card = GUS_MemAvail;
  for (int round = 0; round < 2; ++round) {
    // PrepareCard is not called between rounds, as remaking the card heap would hide a leak; the
    // second round shows that the freed memory can be used again.
    LoadMod(pc::PString<255>(g_name));
    EXPECT_EQ(Mod().NumPats, 12);
    EXPECT_EQ(GUS_MemAvail, card - 998 - 3998);
    // The song takes 2272 bytes plus 3072 for each pattern, which is 64 rows of 48 bytes: 39136
    // here.
    EXPECT_EQ(pc::MemAvail(), heap - 2272 - 12 * 3072);
    DisposeMod(CurrentMod);
    EXPECT_TRUE(CurrentMod.IsNull());
    EXPECT_EQ(pc::MemAvail(), heap);
    EXPECT_EQ(GUS_MemAvail, card);
  }
}

// A song of our own with samples and notes on every channel, as a file to damage.
std::vector<uint8_t> SampleSong() {
  testmod::Mod m;
  m.song_length = 3;
  m.restart = 0;
  for (int p = 0; p < 3; ++p) {
    m.AddPattern();
    m.orders[p] = uint8_t(p);
    for (int r = 0; r < 64; r += 2)
      for (int c = 0; c < 4; ++c) m.At(p, r, c) = Cell{uint8_t(1 + (r + c) % 4), 214, 0, 0};
  }
  for (int s = 0; s < 4; ++s) {
    m.samples[s].length = uint16_t(400 + 100 * s);
    m.samples[s].repeat_ofs = 10;
    m.samples[s].repeat_len = uint16_t(s == 0 ? 1 : 100);
  }
  return m.Bytes();
}

bool IsReport(int code) { return code == 0 || code == 100 || code == 251 || code == 252; }

TEST_F(Loader, DamagedFilesLoadAndPlayOrEndWithAReport) {
  const auto song = SampleSong();
  // The song is 1084 + 3 * 1024 + 4400 = 8556 bytes, so this tries nine prefixes, from the empty
  // file to 8192 bytes.
  for (size_t n = 0; n <= song.size(); n += 1024) {
    Write(std::vector<uint8_t>(song.begin(), song.begin() + long(n)));
    // Each file gets a fresh boot, since a run that ended in an error may not have reached
    // StopPlaying and DisposeMod.
    pc::Boot([] {
      pc::MachineSettings s;
      s.host_cwd = g_dir.string();
      return s;
    }());
    EXPECT_TRUE(IsReport(pc::RunProgram(LoadAndPlay))) << "prefix " << n;
  }
  // With a fixed seed mt19937 yields the same numbers on every run, so a failing flip can be
  // repeated.
  std::mt19937 rng(1234);
  for (int i = 0; i < 1000; ++i) {
    auto b = song;
    const size_t at = rng() % b.size();
    b[at] = uint8_t(b[at] ^ (1u << (rng() % 8)));
    Write(b);
    pc::Boot([] {
      pc::MachineSettings s;
      s.host_cwd = g_dir.string();
      return s;
    }());
    const int code = pc::RunProgram(LoadAndPlay);
    EXPECT_TRUE(IsReport(code)) << "flip at " << at << " gave " << code;
  }
}

}  // namespace
