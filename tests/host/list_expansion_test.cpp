// The command line's archives and playlists as the songs they stand for.
#include "host/app/list_expansion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/app/playlist.h"
#include "support/archive_maker.h"
#include "support/mod_writer.h"
#include "support/shell.h"
#include "support/test_files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Wipes whatever an earlier run left before making the folder again, so a test sees just the files
// it writes itself. Each test passes a different name, which keeps one from deleting another's
// files.
fs::path Folder(const std::string& name) {
  fs::path dir = testsupport::TestFilesDir() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The characters go over as plain bytes, so the mixed line ends and the byte order mark in the
// playlists below are part of what is tested.
void WriteText(const fs::path& path, const std::string& text) {
  testmod::WriteFile(path, {text.begin(), text.end()});
}

// One pattern with a single note on sample 1, which is samples[0]; hence the length set there.
// Only the title differs from song to song.
std::vector<uint8_t> Song(const std::string& title) {
  testmod::Mod m;
  m.title = title;
  m.AddPattern();
  m.At(0, 0, 0) = testmod::Cell{1, 428, 0, 0};
  m.samples[0].length = 200;
  return m.Bytes();
}

TEST(ListExpansion, PlaylistEntriesPlayInTheirPlaceAndTheRestIsSkippedWithALineEach) {
  const fs::path dir = Folder("lists");
  testmod::WriteFile(dir / "songs" / "a.mod", Song("a"));
  testmod::WriteFile(dir / "b.mod", Song("b"));
  // Stored as readme.txt, z.mod, mod.y, but expected back as mod.y, z.mod: songs come out sorted
  // by name, not in stored order. A leading "mod." marks a song as well as the extension does, and
  // the readme is dropped without a note.
  ASSERT_TRUE(testarchive::Write(
      dir / "songs" / "set.zip", "zip", "none",
      {{"readme.txt", {'h', 'i'}, ""}, {"z.mod", Song("z"), ""}, {"mod.y", Song("y"), ""}}));
  const fs::path lists = dir / "lists";
  WriteText(lists / "all.m3u",
            "#EXTM3U\n../songs/a.mod\r\n\n" + (dir / "b.mod").string() +
                "\nhttp://example.org/c.mod\nmissing.mod\n../songs/set.zip\n../songs\n");
  WriteText(lists / "few.pls",
            "[playlist]\nFile1=../b.mod\nTitle1=B\n; a comment\nFile2=https://example.org/x.mod\n"
            "NumberOfEntries=2\nVersion=2\n");
  // The first entry is the playlist itself, right behind a UTF-8 byte order mark. Unless the mark
  // is dropped, the name would not match and the entry would count as a missing file instead of a
  // loop.
  WriteText(lists / "self.m3u8",
            "\xEF\xBB\xBF"
            "self.m3u8\n../b.mod\n");

  const std::string m3u = (lists / "all.m3u").string();
  ExpandedList all = ExpandList({m3u});
  // Songs in an archive are named by the archive's absolute, normalized path plus the member's
  // name, while plain entries keep the ".." they were joined with. The expected list therefore
  // needs both forms.
  const std::string zip = fs::absolute(lists / "../songs/set.zip").lexically_normal().string();
  // The archive's songs stand where its entry stood, between b.mod and the folder. The folder is
  // passed on as one item and not searched for songs.
  EXPECT_EQ(all.items, (std::vector<std::string>{(lists / "../songs/a.mod").string(),
                                                 (dir / "b.mod").string(), zip + "/mod.y",
                                                 zip + "/z.mod", (lists / "../songs").string()}));
  EXPECT_EQ(all.notes, (std::vector<std::string>{
                           "qvmod: " + m3u + ":1: skipped: a comment",
                           "qvmod: " + m3u + ":5: skipped: a URL, http://example.org/c.mod",
                           "qvmod: " + m3u + ":6: skipped: missing.mod: no such file"}));
  // Skipped entries alone do not set left_out, as the playlist still gave something to play.
  EXPECT_FALSE(all.left_out);

  const std::string pls = (lists / "few.pls").string();
  ExpandedList few = ExpandList({pls});
  EXPECT_EQ(few.items, std::vector<std::string>{(lists / "../b.mod").string()});
  EXPECT_EQ(few.notes, (std::vector<std::string>{
                           "qvmod: " + pls + ":4: skipped: a comment",
                           "qvmod: " + pls + ":5: skipped: a URL, https://example.org/x.mod"}));

  ExpandedList self = ExpandList({(lists / "self.m3u8").string()});
  // The loop costs only its own entry; the one after it is still taken.
  EXPECT_EQ(self.items, std::vector<std::string>{(lists / "../b.mod").string()});
  ASSERT_EQ(self.notes.size(), 1u);
  EXPECT_NE(self.notes[0].find(": left out: a playlist within itself"), std::string::npos)
      << self.notes[0];
}

TEST(ListExpansion, AWordThatGivesNothingToPlayIsLeftOut) {
  const fs::path dir = Folder("nothing");
  ASSERT_TRUE(
      testarchive::Write(dir / "docs.zip", "zip", "none", {{"readme.txt", {'h', 'i'}, ""}}));
  ASSERT_TRUE(
      testarchive::Write(dir / "broken.mod.gz", "raw", "gzip", {{"broken.mod", Song("b"), ""}}));
  // Forty bytes keep the start of the gzip data, so the file is still recognized as gzip but ends
  // in the middle of its stream. The next file has no gzip signature at all and is passed on
  // unchanged.
  fs::resize_file(dir / "broken.mod.gz", 40);
  WriteText(dir / "plain.mod.gz", "no gzip at all");
  ExpandedList docs = ExpandList({(dir / "docs.zip").string()});
  EXPECT_TRUE(docs.items.empty());
  EXPECT_TRUE(docs.left_out);
  EXPECT_EQ(docs.notes, std::vector<std::string>{"qvmod: " + (dir / "docs.zip").string() +
                                                 ": left out: it holds no songs"});

  const std::string broken = (dir / "broken.mod.gz").string();
  ExpandedList cut = ExpandList({broken});
  EXPECT_TRUE(cut.items.empty());
  EXPECT_TRUE(cut.left_out);
  // Two notes for one word: the first gives the reason the file does not open, under its bare
  // name, the second says that the word, as it was given, is left out.
  ASSERT_EQ(cut.notes.size(), 2u);
  EXPECT_EQ(cut.notes[0].rfind("qvmod: broken.mod.gz: does not open (truncated gzip input)", 0), 0u)
      << cut.notes[0];
  EXPECT_EQ(cut.notes[1], "qvmod: " + broken + ": left out: it does not unpack");

  // Only named like one: the program gets it as it is.
  ExpandedList plain = ExpandList({(dir / "plain.mod.gz").string()});
  EXPECT_EQ(plain.items, std::vector<std::string>{(dir / "plain.mod.gz").string()});
  EXPECT_TRUE(plain.notes.empty());
}

// Only the last extension goes, so "the.last.mod" keeps its inner dot, but a compression suffix
// goes together with the one before it. For a path into an archive just the member's last part
// counts.
TEST(ListExpansion, PercentNIsTheSongsNameInsideArchivesAndCompressedFiles) {
  EXPECT_EQ(SongName("music/the.last.mod"), "the.last");
  EXPECT_EQ(SongName("music/tune.mod.gz"), "tune");
  EXPECT_EQ(SongName("/x/set.zip/sub/deep.mod"), "deep");
}

// The qvmod executable with a list of archives and playlists.
TEST(ListExpansion, TheExecutablePlaysAnArchivesSongsAndAPlaylistsEntriesInTurn) {
  const fs::path dir = Folder("binary");
  ASSERT_TRUE(testarchive::Write(dir / "set.zip", "zip", "none",
                                 {{"one.mod", Song("one"), ""},
                                  {"../evil.mod", Song("evil"), ""},
                                  {"sub/two.mod", Song("two"), ""}}));
  testmod::WriteFile(dir / "three.mod", Song("three"));
  WriteText(dir / "list.m3u", "# three\nthree.mod\n");
  const std::string qvmod = std::string(QVMOD_BUILD_DIR) + "/qvmod";
  // The checks look only at which files exist and which lines appear, so they hold in whatever
  // order --shuffle plays the songs.
  for (const char* order : {"", "--shuffle"}) {
    SCOPED_TRACE(order);
    // Without this, the second round could pass on the WAV files of the first.
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    // Running inside the folder keeps the names in the messages relative. qvmod's own output goes
    // to files, so the shell returns only the exit code. One pattern at the usual MOD speed lasts
    // 64 * 6 / 50 = 7.68 s, so the limit of 2 s ends each song, and --quiet-end makes that exit
    // code 0.
    std::string status = testsupport::Shell(
        "cd '" + dir.string() + "' && '" + qvmod + "' --headless --time-limit 2 --quiet-end " +
        order + " --wav 'out/%n.wav' set.zip list.m3u >out/screen.txt 2>out/err.txt; echo $?");
    EXPECT_EQ(status, "0\n");
    for (const char* wav : {"one.wav", "two.wav", "three.wav"})
      EXPECT_TRUE(fs::is_regular_file(dir / "out" / wav)) << wav;
    std::string err = testsupport::Shell("cat '" + (dir / "out" / "err.txt").string() + "'");
    // The member is refused by its path alone; the archive's other songs play and the exit code
    // stays 0.
    EXPECT_NE(
        err.find("qvmod: set.zip: ../evil.mod: left out: its path leads out of the archive\n"),
        std::string::npos)
        << err;
    EXPECT_NE(err.find("qvmod: list.m3u:1: skipped: a comment\n"), std::string::npos) << err;
  }
  // Nothing left to play: no run, and the exit code of a failed song.
  ASSERT_TRUE(
      testarchive::Write(dir / "docs.zip", "zip", "none", {{"readme.txt", {'h', 'i'}, ""}}));
  std::string status = testsupport::Shell("cd '" + dir.string() + "' && '" + qvmod +
                                          "' --headless docs.zip 2>&1; echo $?");
  EXPECT_EQ(status, "qvmod: docs.zip: left out: it holds no songs\n1\n");
}

}  // namespace
}  // namespace host
