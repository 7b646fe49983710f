#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "real_songs/real_songs.h"

namespace realsongs {
namespace {

constexpr char kDks[] = "triplane/fokker.dks";

struct Song {
  const char* path;  // below usr/share/games; "triplane/NAME" is an entry of fokker.dks
  int channels;      // 0: not a MOD at all, refused with error 31
};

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
  if (path.rfind("triplane/", 0) != 0) return games / path;
  const std::string name = path.substr(9);
  const auto bytes = DksEntry(ReadBytes(games / kDks), name);
  if (!bytes) return {};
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
  EXPECT_EQ(r.exit_code, song.channels != 0 ? 255 : 0) << r.stdout_text;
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

std::string TestName(const ::testing::TestParamInfo<Song>& info) {
  std::string name = info.param.path;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Debian, RealSong, ::testing::ValuesIn(kSongs), TestName);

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
