#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/ports.h"
#include "player/player_state.h"
#include "real_songs/real_songs.h"
#include "real_songs/song_schedule.h"

namespace realsongs {
namespace {

constexpr char kDks[] = "triplane/fokker.dks";

struct Song {
  const char* path;  // below usr/share/games; "triplane/NAME" is an entry of fokker.dks
  int channels;      // 0: not a MOD at all, refused with error 31
};

// A row with channels needs a recorded replay file as well as its line here. The one row with 0
// channels is expected to be refused, so the replay test skips it.
const Song kSongs[] = {
    {"freedroid/sound/AnarchyMenu1.mod", 4},
    {"freedroid/sound/The_Last_V8.mod", 4},
    {"freedroid/sound/android-commando_hiscore.mod", 4},
    {"freedroid/sound/dreamfish-green_beret.mod", 4},
    {"freedroid/sound/dreamfish-sanxion.mod", 4},
    {"freedroid/sound/dreamfish-uridium2_loader.mod", 4},
    {"freedroid/sound/kollaps-tron.mod", 4},
    {"freedroid/sound/starpaws.mod", 6},
    {"tecnoballz/musics/area1-game.mod", 4},
    {"tecnoballz/musics/area1-game2.mod", 0},
    {"tecnoballz/musics/area2-game.mod", 4},
    {"tecnoballz/musics/area3-game.mod", 4},
    {"tecnoballz/musics/area4-game.mod", 4},
    {"tecnoballz/musics/area5-game.mod", 4},
    {"tecnoballz/musics/fridge-in-space_from_reg-zbb.mod", 4},
    {"tecnoballz/musics/gardien-go.mod", 4},
    {"tecnoballz/musics/high-score.mod", 4},
    {"tecnoballz/musics/in-game-music-1_reg.mod", 4},
    {"tecnoballz/musics/mon-lapin_reg-zbb.mod", 4},
    {"tecnoballz/musics/over-theme.mod", 4},
    {"tecnoballz/musics/tecno-winn.mod", 4},
    {"tecnoballz/musics/tecnoballz.mod", 4},
    {"tecnoballz/musics/termigator_reg-zbb.mod", 4},
    {"triplane/music1", 8},
    {"triplane/mjapan", 8},
    {"triplane/mgerma", 8},
    {"triplane/mengla", 8},
    {"triplane/mfinla", 8},
    {"triplane/maces", 8},
};

// The song as a file qvmod can be given: the packaged file, or the entry cut out of
// fokker.dks into this process's folder.
fs::path SongFile(const fs::path& games, const std::string& path) {
  // rfind with position 0 is a prefix test, and 9 is the length of "triplane/": "triplane/music1"
  // looks up the entry "music1". Other paths are used as they are, without a check that the file
  // exists.
  if (path.rfind("triplane/", 0) != 0) return games / path;
  const std::string name = path.substr(9);
  const auto bytes = DksEntry(ReadBytes(games / kDks), name);
  if (!bytes) return {};
  // The format tag of a MOD sits at bytes 1080 to 1083, so the size test has to come first to keep
  // the iterators within the data. An empty path tells the caller that the entry is missing or is
  // not an 8CHN MOD.
  if (bytes->size() < 1084 || std::string(bytes->begin() + 1080, bytes->begin() + 1084) != "8CHN")
    return {};
  fs::path file = testsupport::TestFilesDir() / "triplane" / (name + ".mod");
  WriteBytes(file, *bytes);
  return file;
}

class RealSong : public ::testing::TestWithParam<Song> {};

TEST_P(RealSong, PlaysTwentySecondsOrIsRefused) {
  const auto games = GamesDir();
  if (!games) GTEST_SKIP() << "the Debian packages with the songs could not be fetched";
  const Song& song = GetParam();
  const fs::path file = SongFile(*games, song.path);
  ASSERT_FALSE(file.empty()) << song.path << " is not in " << kDks << " as an 8CHN MOD";
  ASSERT_TRUE(fs::is_regular_file(file)) << file;
  const fs::path wav = testsupport::TestFilesDir() / "song.wav";
  const host::RunResult r = RunQvmod({"--time-limit", "20", "--wav", wav.string(), file.string()});
  const Report report = FindReport(r);
  EXPECT_EQ(r.exit_code, song.channels != 0 ? 255 : 1) << r.stdout_text;
  if (song.channels == 0) {
    EXPECT_EQ(report.unit, "GUSMOD");
    EXPECT_EQ(report.number, "Error #31");
    EXPECT_EQ(report.message, "Unknown format tag.");
    return;
  }
  // Every one of these songs lasts longer than 20 s: the time limit ends it while the text
  // view shows it.
  EXPECT_FALSE(report.found) << r.stdout_text;
  ASSERT_FALSE(r.screen_rows.empty());
  const std::string channels = ", " + std::to_string(song.channels) + " channels.";
  EXPECT_NE(r.screen_rows[0].find(channels), std::string::npos) << r.stdout_text;
  EXPECT_GT(WavPeak(wav), 1000) << "silent";
}

// One file per channel: the channels' voices as the card's mixer makes them add up to the
// mix wherever nothing clips, and the mix is the one made without them.
TEST_P(RealSong, StemsAddUpToTheMix) {
  const auto games = GamesDir();
  if (!games) GTEST_SKIP() << "the Debian packages with the songs could not be fetched";
  const Song& song = GetParam();
  if (song.channels == 0) GTEST_SKIP() << "refused before it plays";
  const fs::path file = SongFile(*games, song.path);
  ASSERT_FALSE(file.empty()) << song.path;
  const fs::path dir = testsupport::TestFilesDir() / "stems";
  fs::remove_all(dir);
  fs::create_directories(dir);
  RunQvmod(
      {"--whole-run", "--time-limit", "20", "--wav", (dir / "alone.wav").string(), file.string()});
  RunQvmod({"--whole-run", "--time-limit", "20", "--wav", (dir / "mix.wav").string(), "--stems",
            (dir / "channel%c.wav").string(), file.string()});
  const std::vector<int16_t> mix = WavSamples(dir / "mix.wav");
  EXPECT_EQ(mix, WavSamples(dir / "alone.wav"));
  ASSERT_GT(mix.size(), 20u * 19293 * 2);
  std::vector<std::vector<int16_t>> stems;
  for (int c = 1; c <= song.channels; ++c) {
    stems.push_back(WavSamples(dir / ("channel" + std::to_string(c) + ".wav")));
    ASSERT_EQ(stems.back().size(), mix.size()) << "channel " << c;
  }
  EXPECT_FALSE(fs::exists(dir / ("channel" + std::to_string(song.channels + 1) + ".wav")));
  size_t compared = 0, differ = 0;
  auto clips = [](int v) { return v <= -32768 || v >= 32767; };
  for (size_t i = 0; i < mix.size(); ++i) {
    int sum = 0;
    bool clipped = clips(mix[i]);
    for (const auto& stem : stems) {
      sum += stem[i];
      clipped |= clips(stem[i]);
    }
    if (clipped) continue;
    ++compared;
    differ += sum != mix[i];
  }
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(compared, mix.size() * 9 / 10);
}

// The first seconds of a song as its rows go by. Each row is a line: the position, speed
// and channel meters at the row's first card access, the number of register writes the
// card took during the row and a hash of them. The first row, which holds the loading,
// lists its writes too, "v<voice> <register>=<value>" as the card sees them through its
// select and data ports, repeats counted; the sample uploads' memory addresses (43h, 44h)
// are left out of the list, not of the hash.
class Replay {
 public:
  static constexpr uint16_t kVoicePort = 0x322, kSelectPort = 0x323, kDataLow = 0x324,
                            kDataHigh = 0x325;
  static constexpr size_t kListedRows = 1;

  Replay() {
    // The trace calls back into this object, which therefore has to outlive it; the destructor
    // puts an empty function in its place. Reads are dropped, as only writes go into the log.
    pc::SetPortTrace([this](const pc::PortAccess& a) {
      if (a.write) Write(a);
    });
  }
  ~Replay() { pc::SetPortTrace({}); }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (size_t i = 0; i < rows_.size(); ++i) {
      const RowRecord& r = rows_[i];
      uint32_t hash = 2166136261u;  // FNV-1a over the writes' texts
      for (const std::string& w : r.writes) {
        for (char c : w + '\n') hash = (hash ^ uint8_t(c)) * 16777619u;
      }
      char tail[48];
      std::snprintf(tail, sizeof tail, " | %zu writes, hash %08X", r.writes.size(), hash);
      lines.push_back(r.state + tail);
      if (i >= kListedRows) continue;
      std::string last;
      size_t repeats = 0;
      auto flush = [&] {
        if (repeats > 0)
          lines.push_back(last + (repeats > 1 ? " x" + std::to_string(repeats) : ""));
      };
      for (const std::string& w : r.writes) {
        if (w.find(" 43=") != std::string::npos || w.find(" 44=") != std::string::npos) continue;
        if (w == last) {
          ++repeats;
          continue;
        }
        flush();
        last = w;
        repeats = 1;
      }
      flush();
    }
    return lines;
  }

 private:
  struct RowRecord {
    std::string state;
    std::vector<std::string> writes;
  };

  void Write(const pc::PortAccess& a) {
    if (a.port < kVoicePort || a.port > kDataHigh) return;
    NoteRow();
    char text[40];
    switch (a.port) {
      case kVoicePort:
        voice_ = uint8_t(a.value);
        return;
      case kSelectPort:
        register_ = uint8_t(a.value);
        return;
      case kDataLow:
        std::snprintf(text, sizeof text, a.word ? "v%u %02X=%04X" : "v%u %02X=..%02X", voice_,
                      register_, a.value);
        break;
      default:
        std::snprintf(text, sizeof text, "v%u %02X=%02X..", voice_, register_, a.value);
    }
    rows_.back().writes.push_back(text);
  }
  void NoteRow() {
    const uint16_t order = OrderPos.Peek(), row = Row.Peek();
    if (order == order_ && row == row_ && !rows_.empty()) return;
    order_ = order;
    row_ = row;
    std::string text = "row " + std::to_string(order) + ":" + std::to_string(row) + " pattern " +
                       std::to_string(CurPattern.Peek()) + " speed " +
                       std::to_string(Speed.Peek()) + " meters";
    for (const ChannelStateRecord& c : ChannelState)
      text += " " + std::to_string(c.On.Peek()) + "/" + std::to_string(c.Level.Peek());
    rows_.push_back(RowRecord{text, {}});
  }

  std::vector<RowRecord> rows_;
  uint16_t order_ = 0xFFFF, row_ = 0xFFFF;
  uint8_t voice_ = 0, register_ = 0;
};

// Set to record the replays again instead of comparing with them.
bool Recording() { return std::getenv("QVMOD_RECORD_REPLAYS") != nullptr; }

TEST_P(RealSong, ReplaysItsFirstSecondsAsRecorded) {
  const auto games = GamesDir();
  if (!games) GTEST_SKIP() << "the Debian packages with the songs could not be fetched";
  const Song& song = GetParam();
  if (song.channels == 0) GTEST_SKIP() << "refused before it plays";
  const fs::path file = SongFile(*games, song.path);
  ASSERT_FALSE(file.empty()) << song.path;
  std::vector<std::string> lines;
  {
    // The inner block ends the trace as soon as the lines are copied out. The replay has to exist
    // before RunQvmod, or the writes made while loading would be lost.
    Replay replay;
    RunQvmod({"--time-limit", "8", file.string()});
    lines = replay.Lines();
  }
  std::string name = song.path;
  // Must stay in step with the file names already recorded: "triplane/music1" is stored as
  // triplane_music1.txt. The cast is needed because isalnum is undefined for negative char values.
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  const fs::path golden = fs::path(QVMOD_SOURCE_DIR) / "tests/real_songs/replays" / (name + ".txt");
  // Recording overwrites the stored file and returns before any comparison, so a passing run in
  // this mode proves nothing about the playback.
  if (Recording()) {
    fs::create_directories(golden.parent_path());
    std::ofstream out(golden, std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
    return;
  }
  std::ifstream in(golden);
  ASSERT_TRUE(in) << golden << " is missing: run with QVMOD_RECORD_REPLAYS=1 to record it";
  std::vector<std::string> recorded;
  for (std::string line; std::getline(in, line);) recorded.push_back(line);
  size_t at = 0;
  while (at < lines.size() && at < recorded.size() && lines[at] == recorded[at]) ++at;
  // at is the index of the first line that differs. It falls short of the recorded size when a
  // line differs or is absent; extra played lines leave it equal, and the size check below catches
  // those.
  EXPECT_EQ(at, recorded.size()) << "line " << at + 1 << " of " << golden << ": recorded \""
                                 << (at < recorded.size() ? recorded[at] : "") << "\", played \""
                                 << (at < lines.size() ? lines[at] : "") << "\"";
  EXPECT_EQ(lines.size(), recorded.size());
}

// googletest accepts only letters, digits and underscores in these names and needs them to be
// unique, so two paths must not differ in punctuation alone.
std::string TestName(const ::testing::TestParamInfo<Song>& info) {
  std::string name = info.param.path;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Debian, RealSong, ::testing::ValuesIn(kSongs), TestName);

// Every song that plays, rendered once through in one list as an archivist would: each
// ends by itself, and each file lasts as long as the song's own schedule says.
TEST(RealSongs, OneListRendersEachAsLongAsItsSchedule) {
  const auto games = GamesDir();
  if (!games) GTEST_SKIP() << "the Debian packages with the songs could not be fetched";
  const fs::path out = testsupport::TestFilesDir() / "rendered";
  fs::remove_all(out);
  fs::create_directories(out);
  std::string command =
      "'" QVMOD_BUILD_DIR "/qvmod' --headless --loops 1 --wav '" + (out / "%n.wav").string() + "'";
  // The sanitizer build runs about five times slower: it renders every fourth song.
#if defined(__SANITIZE_ADDRESS__)
  constexpr size_t kStride = 4;
#else
  constexpr size_t kStride = 1;
#endif
  std::vector<fs::path> files;
  for (size_t i = 0; i < std::size(kSongs); i += kStride) {
    const Song& song = kSongs[i];
    if (song.channels == 0) continue;
    files.push_back(SongFile(*games, song.path));
    command += " '" + files.back().string() + "'";
  }
  ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
  constexpr double kCardRate = 617400.0 / 32;
  for (const fs::path& file : files) {
    const std::optional<double> scheduled = ScheduledSeconds(ReadBytes(file));
    ASSERT_TRUE(scheduled) << file;
    const fs::path wav = out / (file.stem().string() + ".wav");
    EXPECT_NEAR(double(fs::file_size(wav) - 44) / 4 / kCardRate, *scheduled, 0.010) << file;
  }
}

// The table's paths must match exactly, including case, though the extension is compared in lower
// case. Songs inside fokker.dks are not files here and are not looked for. The final count keeps
// an empty folder from passing.
TEST(RealSongs, EveryModInThePackagesIsInTheTable) {
  const auto games = GamesDir();
  if (!games) GTEST_SKIP() << "the Debian packages with the songs could not be fetched";
  int found = 0;
  for (const auto& entry : fs::recursive_directory_iterator(*games)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext != ".mod") continue;
    ++found;
    const std::string path = fs::relative(entry.path(), *games).string();
    EXPECT_TRUE(std::any_of(std::begin(kSongs), std::end(kSongs),
                            [&](const Song& s) { return path == s.path; }))
        << path << " is not played by the table";
  }
  EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace realsongs
