// Archives, compressed files and packed modules as DOS sees them: songs inside play as the
// songs themselves, the file selector opens an archive as a folder, bad archives are left
// out with a line each.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/archives/unpacked_files.h"
#include "host/run/headless_run.h"
#include "support/archive_maker.h"
#include "support/mod_writer.h"
#include "support/test_files.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using testarchive::Item;

// Builds a song of one pattern with a note on all four channels every fourth row, using samples 1
// and 2 in turn. The period rises by 40 per channel: from 428 the channels play 428, 468, 508 and
// 548. Another first period gives another sound, and the title lets a test recognise the song on
// the screen.
std::vector<uint8_t> Song(uint16_t first_period, const std::string& title) {
  testmod::Mod m;
  m.title = title;
  m.AddPattern();
  for (int r = 0; r < 64; r += 4) {
    for (int c = 0; c < 4; ++c)
      m.At(0, r, c) = testmod::Cell{uint8_t(1 + c % 2), uint16_t(first_period + 40 * c), 0, 0};
  }
  for (int s = 0; s < 2; ++s) {
    m.samples[s].name = "tone";
    m.samples[s].length = uint16_t(300 + 200 * s);
  }
  return m.Bytes();
}

// Built once and returned by reference, so what goes into an archive and what is compared later
// are the same bytes.
const std::vector<uint8_t>& FirstSong() {
  static const std::vector<uint8_t> song = Song(428, "first song");
  return song;
}
const std::vector<uint8_t>& SecondSong() {
  static const std::vector<uint8_t> song = Song(285, "second song");
  return song;
}

// Deletes what an earlier run left there, so an old recording or archive cannot satisfy a check.
fs::path Folder(const std::string& name) {
  fs::path dir = testsupport::TestFilesDir() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A file that does not open gives an empty vector, not an error, so callers that compare two
// recordings must also check that there is something in them.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program's own files come from the build directory, while dir becomes the directory the run
// starts in.
RunContext ContextIn(const fs::path& dir) {
  RunContext context;
  context.program_dir = QVMOD_BUILD_DIR;
  context.host_cwd = dir.string();
  return context;
}

// The sound of three seconds of a song, as the card made it.
std::vector<uint8_t> Sound(const fs::path& song, const fs::path& wav) {
  // Called ahead of the run, with its result dropped; the test fetches the notes from the same
  // object afterwards.
  InstalledUnpackedFiles();
  HeadlessRun({"--time-limit", "3", "--quiet-end", "--wav", wav.string(), song.string()},
              ContextIn(song.parent_path()));
  return ReadAll(wav);
}

// Records both songs from plain files first, then packs them in each format and expects every song
// inside to give the identical recording, byte for byte.
TEST(Archives, EachSongInsidePlaysAsTheSongGivenPlainly) {
  const fs::path dir = Folder("kinds");
  testmod::WriteFile(dir / "first.mod", FirstSong());
  testmod::WriteFile(dir / "second.mod", SecondSong());
  const std::vector<uint8_t> first = Sound(dir / "first.mod", dir / "first.wav");
  const std::vector<uint8_t> second = Sound(dir / "second.mod", dir / "second.wav");
  // Two missing recordings would both be empty and compare equal, so the size is checked first.
  // The two songs must also differ, or playing the wrong member would pass.
  ASSERT_GT(first.size(), 100000u);
  ASSERT_NE(first, second);
  const std::vector<Item> both = {{"first.mod", FirstSong(), ""},
                                  {"sub/second.mod", SecondSong(), ""}};
  // For the formats that hold a single packed stream: the file itself stands for the song, which
  // the table marks with an empty member path.
  const std::vector<Item> one = {{"first.mod", FirstSong(), ""}};

  const struct {
    const char* file;  // what is made
    // Writes the archive or packed file at the path it is given.
    std::function<void(const fs::path&)> make;
    std::vector<std::string> songs;  // below the file: the songs it holds, first then second
  } kKinds[] = {
      {"songs.zip",
       [&](const fs::path& p) { ASSERT_TRUE(testarchive::Write(p, "zip", "none", both)); },
       {"first.mod", "sub/second.mod"}},
      {"songs.7z",
       [&](const fs::path& p) { ASSERT_TRUE(testarchive::Write(p, "7zip", "none", both)); },
       {"first.mod", "sub/second.mod"}},
      {"songs.tar.xz",
       [&](const fs::path& p) { ASSERT_TRUE(testarchive::Write(p, "gnutar", "xz", both)); },
       {"first.mod", "sub/second.mod"}},
      {"songs.lha",
       [&](const fs::path& p) { testmod::WriteFile(p, testarchive::Lha(both)); },
       {"first.mod", "sub/second.mod"}},
      {"first.mod.gz",
       [&](const fs::path& p) { ASSERT_TRUE(testarchive::Write(p, "raw", "gzip", one)); },
       {""}},
      {"first.mod.xz",
       [&](const fs::path& p) { ASSERT_TRUE(testarchive::Write(p, "raw", "xz", one)); },
       {""}},
      {"packed.mod",
       [&](const fs::path& p) { testmod::WriteFile(p, testarchive::Mmcmp(FirstSong())); },
       {""}},
      {"power.mod",
       [&](const fs::path& p) { testmod::WriteFile(p, testarchive::PowerPacked(FirstSong())); },
       {""}},
  };
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.file);
    // A folder for each kind keeps the recordings out0.wav and out1.wav of one kind from being
    // taken for those of another.
    const fs::path made = Folder(std::string("kind-") + kind.file) / kind.file;
    kind.make(made);
    for (size_t i = 0; i < kind.songs.size(); ++i) {
      // The path runs through the archive as if it were a folder, such as
      // songs.zip/sub/second.mod. Sound takes the parent as the starting directory, so for a
      // member the run starts inside the archive.
      const fs::path song = kind.songs[i].empty() ? made : made / kind.songs[i];
      SCOPED_TRACE(song.string());
      EXPECT_EQ(Sound(song, made.parent_path() / ("out" + std::to_string(i) + ".wav")),
                i == 0 ? first : second);
    }
    // Playing intact archives must leave no complaint behind.
    EXPECT_EQ(InstalledUnpackedFiles().TakeNotes(), std::vector<std::string>{});
  }
}

// The text of the final screen, one row a line.
std::string ScreenText(const RunResult& r) {
  // The line break after each row keeps a search from matching text that spans two rows.
  std::string text;
  for (const std::string& row : r.screen_rows) text += row + "\n";
  return text;
}

// Each HeadlessRun starts afresh from the top folder, so every key script repeats the steps of the
// one before and goes on from there. The number before each colon sets when the key is pressed.
TEST(Archives, TheFileSelectorOpensAnArchiveAsAFolderAndGoesBack) {
  const fs::path dir = Folder("selector");
  ASSERT_TRUE(
      testarchive::Write(dir / "Collection.zip", "zip", "none",
                         {{"first.mod", FirstSong(), ""}, {"sub/second.mod", SecondSong(), ""}}));
  // A single packed song is expected in the list under its unpacked name and size, not as a
  // folder.
  ASSERT_TRUE(
      testarchive::Write(dir / "lone.mod.gz", "raw", "gzip", {{"lone.mod", SecondSong(), ""}}));
  // Neither a song nor an archive, so the list must not show it.
  testmod::WriteFile(dir / "list.m3u", {'x', '\n'});
  InstalledUnpackedFiles();
  // An entry of the list: the name in 12 columns, the size in 10.
  auto row = [](std::string name, size_t size) {
    std::string n = std::to_string(size);
    return name.append(12 - name.size(), ' ') + std::string(10 - n.size(), ' ') + n;
  };

  std::string top = ScreenText(HeadlessRun({"--time-limit", "1"}, ContextIn(dir)));
  EXPECT_NE(top.find("COLLEC~1.ZIP DIRECTORY"), std::string::npos) << top;
  EXPECT_NE(top.find(row("LONE.MOD", SecondSong().size())), std::string::npos) << top;
  EXPECT_EQ(top.find("M3U"), std::string::npos) << top;

  // ., .., the archive: Enter on it lists its folder and its song, sorted as DOS sorts.
  std::string inside = ScreenText(
      HeadlessRun({"--time-limit", "3", "--keys", "1:Down 1.5:Down 2:Enter"}, ContextIn(dir)));
  EXPECT_NE(inside.find("SUB          DIRECTORY"), std::string::npos) << inside;
  EXPECT_NE(inside.find(row("FIRST.MOD", FirstSong().size())), std::string::npos) << inside;
  // Its own name is gone from the list, which shows that the selector moved into the archive and
  // did not just add to the old list.
  EXPECT_EQ(inside.find("COLLEC~1.ZIP"), std::string::npos) << inside;

  // Inside, the entries are ., .., SUB and FIRST.MOD, so one Down and Enter choose .. and lead
  // back out. Three Downs, as in the run after this, reach the song.
  std::string back = ScreenText(HeadlessRun(
      {"--time-limit", "4", "--keys", "1:Down 1.5:Down 2:Enter 2.5:Down 3:Enter"}, ContextIn(dir)));
  EXPECT_NE(back.find("COLLEC~1.ZIP DIRECTORY"), std::string::npos) << back;

  // The song chosen inside the archive plays.
  std::string played =
      ScreenText(HeadlessRun({"--time-limit", "5", "--keys",
                              "1:Down 1.5:Down 2:Enter 2.5:Down 2.8:Down 3.1:Down 3.5:Enter"},
                             ContextIn(dir)));
  EXPECT_NE(played.find("first song"), std::string::npos) << played;
}

// Bytes that pack small but are no empty tar archive, as zeros would be.
std::vector<uint8_t> Filler(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(1 + i % 251);
  return bytes;
}

// Makes one damaged, oversized or hostile file per case, then compares the members kept and the
// lines reported with the table. Afterwards it unpacks what was kept and starts the program on the
// file.
TEST(Archives, BadArchivesLeaveOutWhatTheyCannotGiveWithALineEach) {
  const fs::path dir = Folder("bad");
  const Item good = {"good.mod", FirstSong(), ""};
  auto zip = [&](const fs::path& p, std::vector<Item> items) {
    ASSERT_TRUE(testarchive::Write(p, "zip", "none", items));
  };
  // Keeps only the leading part of the file: 0.6 drops the last 40 percent of its bytes.
  auto cut = [](const fs::path& p, double part) {
    std::vector<uint8_t> bytes = ReadAll(p);
    bytes.resize(size_t(double(bytes.size()) * part));
    testmod::WriteFile(p, bytes);
  };
  const struct {
    const char* file;
    std::function<void(const fs::path&)> make;
    // Only the beginning is compared, so a note may go on with details that the table leaves open.
    // The number of notes must match exactly.
    std::vector<std::string> notes;  // how standard error's lines begin, after "qvmod: FILE: "
    std::vector<std::string> kept;   // the members still there
  } kCases[] = {
      {"truncated.tar",
       [&](const fs::path& p) {
         ASSERT_TRUE(
             testarchive::Write(p, "gnutar", "none", {good, {"second.mod", SecondSong(), ""}}));
         // The cut must fall inside the second member, leaving the first whole.
         cut(p, 0.6);
       },
       {"second.mod: left out: damaged (Truncated tar archive)"},
       {"good.mod"}},
      {"truncated.zip",
       [&](const fs::path& p) {
         zip(p, {good, {"second.mod", SecondSong(), ""}});
         // A zip file has its directory at the end, so this cut removes it too; the first member
         // must still be found without it.
         cut(p, 0.5);
       },
       {"second.mod: left out: damaged (ZIP decompression failed (-5))"},
       {"good.mod"}},
      {"corrupt.zip",
       [&](const fs::path& p) {
         // Stored without compression, the members keep their size, so the offset below can be
         // worked out from the first song's length. The changed byte then shows up as a wrong
         // checksum, not as a decompression error.
         ASSERT_TRUE(testarchive::Write(p, "zip", "none", {good, {"bad.mod", SecondSong(), ""}},
                                        "zip:compression=store"));
         std::vector<uint8_t> bytes = ReadAll(p);
         bytes[FirstSong().size() + 300] ^= 0x55;  // inside the second member's data
         testmod::WriteFile(p, bytes);
       },
       {"bad.mod: left out: damaged (ZIP bad CRC: "},
       {"good.mod"}},
      {"encrypted.zip",
       [&](const fs::path& p) {
         ASSERT_TRUE(testarchive::Write(p, "zip", "none", {{"secret.mod", FirstSong(), ""}},
                                        "zip:encryption=zipcrypt", "password"));
       },
       {"secret.mod: left out: encrypted"},
       {}},
      {"escaping.zip",
       [&](const fs::path& p) {
         // Three ways out: a leading .., an absolute path, and a path that enters a folder and
         // then climbs two levels. The good member comes last to show that reading goes on after
         // them.
         zip(p, {{"../up.mod", FirstSong(), ""},
                 {"/root.mod", FirstSong(), ""},
                 {"a/../../out.mod", FirstSong(), ""},
                 good});
       },
       {"../up.mod: left out: its path leads out of the archive",
        "/root.mod: left out: its path leads out of the archive",
        "a/../../out.mod: left out: its path leads out of the archive"},
       {"good.mod"}},
      {"links.tar",
       [&](const fs::path& p) {
         // The third field of an Item is the target of a link; it is empty for the ordinary files.
         ASSERT_TRUE(
             testarchive::Write(p, "gnutar", "none", {good, {"link.mod", {}, "/etc/passwd"}}));
       },
       {"link.mod: left out: a link"},
       {"good.mod"}},
      {"large.zip",
       [&](const fs::path& p) {
         // One byte over the limit: 64 * 1048576 + 1 = 67108865. Only this member is dropped, and
         // the one after it is still kept.
         ASSERT_TRUE(testarchive::Write(p, "zip", "none",
                                        {{"huge.mod", Filler((64u << 20) + 1), ""}, good},
                                        "zip:compression=deflate,zip:compression-level=1"));
       },
       {"huge.mod: left out: larger than 64 MB unpacked"},
       {"good.mod"}},
      {"many.zip",
       [&](const fs::path& p) {
         // Each part is below the 64 MB limit, so only the total counts: eight parts make 480 MB,
         // and the ninth would make 540. The tenth gets no line of its own, since the ninth's note
         // speaks for all that follow.
         std::vector<Item> items;
         for (int i = 1; i <= 10; ++i)
           items.push_back({"part" + std::to_string(i) + ".mod", Filler(60u << 20), ""});
         ASSERT_TRUE(testarchive::Write(p, "zip", "none", items,
                                        "zip:compression=deflate,zip:compression-level=1"));
       },
       {"part9.mod: left out: the archive unpacks to more than 512 MB, so does all after it"},
       {"part1.mod", "part2.mod", "part3.mod", "part4.mod", "part5.mod", "part6.mod", "part7.mod",
        "part8.mod"}},
      {"huge.mod.gz",
       [&](const fs::path& p) {
         // A lone packed stream has no member to name, so the note goes straight from the file
         // name to the reason.
         ASSERT_TRUE(testarchive::Write(p, "raw", "gzip",
                                        {{"huge.mod", Filler((64u << 20) + 1), ""}},
                                        "gzip:compression-level=1"));
       },
       {"larger than 64 MB unpacked"},
       {}},
      {"cut.mod.xz",
       [&](const fs::path& p) {
         ASSERT_TRUE(testarchive::Write(p, "raw", "xz", {good}));
         cut(p, 0.5);
       },
       {"does not open (Lzma library error:  No progress is possible)"},
       {}},
      {"damaged.mod",
       [&](const fs::path& p) {
         std::vector<uint8_t> bytes = testarchive::Mmcmp(FirstSong());
         bytes[bytes.size() / 2] ^= 1;  // the checksum no longer matches
         testmod::WriteFile(p, bytes);
       },
       {"damaged: it does not unpack"},
       {}},
      {"bomb.mod",
       [&](const fs::path& p) {
         std::vector<uint8_t> bytes = testarchive::Mmcmp(FirstSong());
         // As the top byte of a 32-bit size this gives 0xA8000000 = 2818572288 bytes. The packed
         // data is still that of a small song, so the refusal has to come from the size it states.
         bytes[17] = 0xA8;  // says it unpacks to 2.8 GB
         testmod::WriteFile(p, bytes);
       },
       {"larger than 64 MB unpacked, or of no size it tells"},
       {}},
  };
  UnpackedFiles& files = InstalledUnpackedFiles();
  // Throws away notes left by earlier tests, which use the same object; they would upset the count
  // of the first case.
  files.TakeNotes();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const fs::path path = dir / c.file;
    c.make(path);
    auto unpacked = files.Look(path.string());
    std::vector<std::string> kept;
    // Look may return nothing, as it can for a file that does not unpack; kept then stays empty,
    // which is what such cases expect.
    if (unpacked)
      for (const auto& m : unpacked->members) kept.push_back(m.path);
    EXPECT_EQ(kept, c.kept);
    std::vector<std::string> notes = files.TakeNotes();
    // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(notes.size(), c.notes.size()) << testing::PrintToString(notes);
    for (size_t i = 0; i < notes.size(); ++i) {
      // rfind with position 0 can match only at the start, so a result of 0 means the note begins
      // with this text.
      EXPECT_EQ(notes[i].rfind("qvmod: " + std::string(c.file) + ": " + c.notes[i], 0), 0u)
          << notes[i];
    }
    // What is kept unpacks to what was put in.
    for (const std::string& member : kept) {
      std::vector<uint8_t> bytes;
      EXPECT_TRUE(files.Unpack(path.string(), member, bytes)) << member;
      // The contents are compared for good.mod only; for the large parts it is enough that
      // unpacking succeeds.
      if (member == "good.mod") {
        EXPECT_EQ(bytes, FirstSong());
      }
    }
    // The PC sees what is left: an archive's members, or the plain file when nothing unpacks.
    RunResult r = HeadlessRun({"--time-limit", "1", path.string()}, ContextIn(dir));
    // Rules out this one exit code and accepts the others. The notes were taken before the run, so
    // one added by it would be counted in the next case.
    EXPECT_NE(r.exit_code, 124);
  }
}

}  // namespace
}  // namespace host
