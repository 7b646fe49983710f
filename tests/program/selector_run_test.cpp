// The file selector and the ways out of the program in whole headless runs with key
// scripts, in folders the tests make.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "program/marked_song.h"
#include "support/qvmod_run.h"

namespace {

namespace fs = std::filesystem;

// One expected line of the selector's list, with the name as the screen shows it.
struct Entry {
  std::string name;
  int64_t size;  // -1 for a directory
};

// The list line of one entry, columns 3 to 24.
std::string ListLine(const Entry& e) {
  // Both forms fill 22 columns: 12 for the name, then a space and DIRECTORY, or a size
  // right-aligned in 10. Ten digits are enough for 4294967295.
  char buf[32];
  if (e.size < 0) {
    std::snprintf(buf, sizeof buf, "%-12s DIRECTORY", e.name.c_str());
  } else {
    std::snprintf(buf, sizeof buf, "%-12s%10lld", e.name.c_str(), static_cast<long long>(e.size));
  }
  return buf;
}

// The list box shows entries top.. (numbered from 1) with the bar on cursor.
void ExpectList(const qvrun::Screen& s, const std::vector<Entry>& entries, int top, int cursor) {
  ASSERT_TRUE(s.Valid());
  std::string top_line = "╔";
  for (int i = 0; i < 24; ++i) top_line += "═";
  EXPECT_EQ(s.Text(1, 1, 26), top_line + "╗");
  EXPECT_EQ(s.Text(1, 40, 25), "The Quorvelant MOD Player");
  for (int row = 2; row <= 23; ++row) {
    const int i = top + row - 2;
    const bool shown = i >= 1 && i <= int(entries.size());
    EXPECT_EQ(s.Text(row, 2, 24),
              " " + (shown ? ListLine(entries[size_t(i - 1)]) : std::string(22, ' ')) + " ")
        << "screen row " << row;
    EXPECT_EQ(s.Attr(row, 3), shown && i == cursor ? 0x1F : 0x07) << "screen row " << row;
  }
}

void WriteBytes(const fs::path& path, size_t n) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(n, 'x');
}

// n taps of a key from the given time on, far enough apart to act once each.
std::string Taps(const std::string& key, int n, double from) {
  // Two taps of Down from 1 give "1.000000:Down 1.150000:Down ". The trailing space lets scripts
  // be joined with +.
  std::string keys;
  for (int i = 0; i < n; ++i) keys += std::to_string(from + 0.15 * i) + ":" + key + " ";
  return keys;
}

struct Ran {
  host::RunResult result;
  qvrun::Screen shot;  // the text screen 0.1 s before the time limit
};

// The time limit's user break writes its message at the cursor, so the screen is
// looked at just before it.
Ran RunIn(const fs::path& cwd, const std::string& keys, double limit,
          std::vector<std::string> more = {}) {
  const fs::path shot = cwd / "last.txt";
  fs::remove(shot);
  qvrun::Run run;
  run.cwd = cwd;
  run.words = {"--keys",       keys,
               "--time-limit", std::to_string(limit),
               "--shot",       std::to_string(limit - 0.1) + ":" + shot.string()};
  run.words.insert(run.words.end(), more.begin(), more.end());
  Ran ran{run.Go(), {}};
  ran.shot = qvrun::ReadDump(shot);
  fs::remove(shot);
  return ran;
}

TEST(SelectorRun, ScrollingAndPagingTheList) {
  const fs::path dir = qvrun::FreshFolder("selector-many");
  std::vector<Entry> entries = {{".", -1}, {"..", -1}, {"MUSIC", -1}};
  // Made in lower case but expected as MUSIC, since the list shows DOS names.
  fs::create_directories(dir / "music");
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%02d.MOD", i);
    WriteBytes(dir / name, size_t(100 + i));
    // With the three folders this makes 33 entries, 11 more than the window holds.
    entries.push_back({name, 100 + i});
  }
  WriteBytes(dir / "NOTES.TXT", 3);  // not a song: not listed
  const struct {
    const char* what;
    std::string keys;
    int top, cursor;
  } cases[] = {
      {"Up on the first entry does nothing", Taps("Up", 1, 1), 1, 1},
      {"Down past the window scrolls it by one", Taps("Down", 22, 1), 2, 23},
      {"Page Down from entry 1 moves eight entries", Taps("PgDn", 1, 1), 1, 9},
      {"Down on the last entry does nothing", Taps("Down", 40, 1), 12, 33},
      {"Page Up moves eight entries back", Taps("PgDn", 4, 1) + Taps("PgUp", 1, 2), 12, 25},
  };
  // 22 taps of Down put the bar on entry 23, one past the window, so top becomes 2. At entry 33
  // top is 33 - 21 = 12. Four Page Downs get there as well, and one Page Up to entry 25 leaves top
  // at 12, because 25 is still in view.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The longest script, 40 taps 0.15 s apart from 1 s, ends before 7 s, well ahead of the dump
    // at 7.9 s.
    Ran r = RunIn(dir, c.keys, 8);
    // The time limit ends a run with 255, so this also shows that no key ended the program.
    EXPECT_EQ(r.result.exit_code, 255);
    ExpectList(r.shot, entries, c.top, c.cursor);
  }
}

TEST(SelectorRun, SizesOf2GiBAndMoreShowAsDosGivesThem) {
  const fs::path dir = qvrun::FreshFolder("selector-sizes");
  const std::vector<std::pair<std::string, uintmax_t>> files = {
      {"A.MOD", 2147483647}, {"B.MOD", 2147483648}, {"C.MOD", 3000000000}, {"D.MOD", 5368709120}};
  for (const auto& [name, size] : files) {
    std::ofstream(dir / name).close();
    fs::resize_file(dir / name, size);  // sparse: nothing is written
  }
  Ran r = RunIn(dir, "", 1);
  // Above 4 GiB, DOS's largest size.
  ExpectList(r.shot,
             {{".", -1},
              {"..", -1},
              {"A.MOD", 2147483647},
              {"B.MOD", 2147483648},
              {"C.MOD", 3000000000},
              {"D.MOD", 4294967295}},
             1, 1);
  fs::remove_all(dir);
}

// More entries than a DOS directory holds: the first 65535 are listed, once each, and the
// rest are told on standard error.
TEST(SelectorRun, AFolderOfMoreEntriesThanDosHoldsListsItsFirstOnes) {
  const fs::path dir = qvrun::FreshFolder("selector-huge");
  constexpr int kFiles = 70000;
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%05d.MOD", i);
    std::ofstream(dir / name).close();
  }
  std::vector<Entry> shown = {{".", -1}, {"..", -1}};
  for (int i = 0; shown.size() < 22; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%05d.MOD", i);
    shown.push_back({name, 0});
  }
  Ran r = RunIn(dir, "", 30);
  fs::remove_all(dir);
  EXPECT_EQ(r.result.exit_code, 255);
  ExpectList(r.shot, shown, 1, 1);
  // With "." and "..", 70002 entries.
  EXPECT_NE(r.result.stderr_text.find(dir.string() + ": 4467 entries left out"), std::string::npos)
      << r.result.stderr_text;
}

TEST(SelectorRun, EnterOnDotDotListsTheParentWithTheBarOnItsFirstEntry) {
  const fs::path dir = qvrun::FreshFolder("selector-up");
  WriteBytes(dir / "SONGS" / "ONE.MOD", 5);
  WriteBytes(dir / "TOP.MOD", 7);
  ExpectList(RunIn(dir / "SONGS", "", 1).shot, {{".", -1}, {"..", -1}, {"ONE.MOD", 5}}, 1, 1);
  ExpectList(RunIn(dir / "SONGS", "1:Down 1.5:Enter", 2).shot,
             {{".", -1}, {"..", -1}, {"SONGS", -1}, {"TOP.MOD", 7}}, 1, 1);
}

TEST(SelectorRun, ARootWithoutFoldersOrSongsGivesAnEmptyBoxThatNoKeyChanges) {
  // A start folder too deep for a DOS path becomes the root of a drive of its own.
  fs::path dir = qvrun::FreshFolder("selector-root");
  // Eight names of eight characters with their separators add 72 characters to the path.
  for (int i = 1; i <= 8; ++i) dir /= "DEEPDIR" + std::to_string(i);
  // A root has no "." or ".." entries and this file is not a song, so nothing is left to list.
  WriteBytes(dir / "NOTES.TXT", 3);
  Ran r = RunIn(dir, "1:Down 1.3:PgDn 1.6:Enter 1.9:Up", 2.5);
  EXPECT_EQ(r.result.exit_code, 255);
  ExpectList(r.shot, {}, 0, 0);
}

TEST(SelectorRun, AChosenSongPlaysAndEscReturnsToTheSelectorWhereItWas) {
  const fs::path dir = qvrun::FreshFolder("selector-choose");
  testmod::WriteFile(dir / "MUSIC" / "SONG.MOD", MarkedSong(4, {0}).Bytes());
  const int song_size = int(fs::file_size(dir / "MUSIC" / "SONG.MOD"));
  const std::vector<Entry> music = {{".", -1}, {"..", -1}, {"SONG.MOD", song_size}};
  qvrun::Run run;
  run.cwd = dir;
  run.words = {"--keys", "1:Down 1.2:Down 1.4:Enter 2:Down 2.2:Down 2.4:Enter 4:Esc 5:Esc"};
  for (const char* shot : {"1.9", "3.5", "4.5"}) {
    run.words.push_back("--shot=" + std::string(shot) + ":" +
                        (dir / (std::string(shot) + ".txt")).string());
  }
  host::RunResult r = run.Go();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NEAR(pc::ToSeconds(pc::Now()), 5.0, 0.1) << "Esc in the selector ends the program";
  EXPECT_TRUE(r.screen_rows.empty()) << "the screen is cleared at the end";

  const qvrun::Screen before = qvrun::ReadDump(dir / "1.9.txt");
  ExpectList(before, music, 1, 1);
  const qvrun::Screen playing = qvrun::ReadDump(dir / "3.5.txt");
  ASSERT_TRUE(playing.Valid());
  EXPECT_EQ(playing.Row(1).rfind("test song, 4 channels.", 0), 0u) << playing.Row(1);
  const qvrun::Screen after = qvrun::ReadDump(dir / "4.5.txt");
  ExpectList(after, music, 1, 1);
  // The song's memory is all given back before the selector counts it again.
  EXPECT_EQ(after.Row(23).substr(28), before.Row(23).substr(28));
  EXPECT_EQ(after.Row(24).substr(28), before.Row(24).substr(28));
  EXPECT_NE(before.Row(24).find("Free GUS Memory = "), std::string::npos);
}

TEST(SelectorRun, TheNextSongShowsTheHeadersOfItsChannelsWhicheverViewTheLastWasLeftIn) {
  const fs::path dir = qvrun::FreshFolder("selector-headers");
  testmod::WriteFile(dir / "EIGHT.MOD", MarkedSong(8, {0}).Bytes());
  // Channels 5 to 8 shown, the view chosen, Esc, and the same song again.
  const std::string keys =
      "1:Down 1.2:Down 1.4:Enter " + Taps("Right", 4, 2) + "4:Esc 5:Down 5.2:Down 5.4:Enter";
  for (const auto& [view, enters] :
       {std::pair{"text", ""}, {"oscilloscope", "3:Enter"}, {"spectrum", "3:Enter 3.3:Enter"}}) {
    SCOPED_TRACE(view);
    Ran r = RunIn(dir, keys + " " + enters, 7);
    ASSERT_TRUE(r.shot.Valid());
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(r.shot.Text(3, 11 + 18 * k, 9), "Channel " + std::to_string(5 + k));
    }
  }
}

TEST(SelectorRun, EscAndAltXLeaveAsTheModeSays) {
  const fs::path dir = qvrun::FreshFolder("selector-leave");
  testmod::WriteFile(dir / "SONG.MOD", MarkedSong(4, {0}).Bytes());
  const std::string choose = "1:Down 1.2:Down 1.4:Enter ";
  const struct {
    const char* what;
    bool command_line;
    std::string keys;
    int exit_code;
    double end;  // the time of the key that ends the program, or the time limit
  } cases[] = {
      {"Esc in the play loop ends a command-line run", true, "2:Esc", 0, 2},
      {"Alt-X in the play loop ends a command-line run", true, "2:Alt+X", 0, 2},
      {"Esc in the selector ends the program", false, "1:Esc", 0, 1},
      {"Alt-X in the selector ends the program", false, "1:Alt+X", 0, 1},
      {"Alt-X in the play loop ends the program", false, choose + "2.5:Alt+X", 0, 2.5},
      {"Esc in the play loop goes back to the selector", false, choose + "2.5:Esc", 255, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ran r =
        RunIn(dir, c.keys, 4,
              c.command_line ? std::vector<std::string>{"SONG.MOD"} : std::vector<std::string>{});
    EXPECT_EQ(r.result.exit_code, c.exit_code);
    EXPECT_NEAR(pc::ToSeconds(pc::Now()), c.end, 0.1);
    if (c.exit_code == 0) {
      EXPECT_TRUE(r.result.screen_rows.empty()) << "the screen is cleared at the end";
    } else {
      ExpectList(r.shot,
                 {{".", -1}, {"..", -1}, {"SONG.MOD", int(fs::file_size(dir / "SONG.MOD"))}}, 1, 1);
    }
  }
}

}  // namespace
