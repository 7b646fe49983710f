/*
 * Checks the DOS directory services against real host folders: searches, current directories,
 * unreadable entries and the DOS names folders get. A test builds its tree, boots the PC with
 * settings that point into it, then calls the services as a program would. The tree has to be
 * ready before Boot, since the start folder's DOS name depends on what lies beside it. Current
 * directories and FileMode are shared by the whole process, so a test boots anew and sets FileMode
 * before it opens a file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "dos_test_tree.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/host_fs.h"
#include "platform/rtl/files.h"

namespace pc {
namespace {

// Every name a search finds, in the order DOS gives them.
std::vector<std::string> Search(const std::string& pattern, uint8_t attr) {
  // Any nonzero code ends the loop, so a missing folder (3) and a search without a match (18) both
  // give an empty list; a test that must tell them apart calls FindFirst itself.
  std::vector<std::string> names;
  SearchRec rec;
  for (uint16_t err = FindFirst(pattern, attr, rec); err == 0; err = FindNext(rec))
    names.push_back(rec.name);
  return names;
}

class DirectoriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dostest::FreshRoot("dirs");
    dostest::MakeFile(root_, "MUSIC/zebra.mod", 7);
    dostest::MakeFile(root_, "MUSIC/APPLE.MOD", 1);
    dostest::MakeFile(root_, "MUSIC/Mango Tango.mod");
    dostest::MakeFile(root_, "MUSIC/notes.txt");
    dostest::MakeFile(root_, "MUSIC/.secret.mod");
    dostest::MakeDir(root_, "MUSIC/old songs");
    dostest::MakeDir(root_, "MUSIC/B");
    Boot(dostest::Settings(root_, "MUSIC"));
  }
  std::string root_;
};

TEST_F(DirectoriesTest, SearchesAreSortedAndFollowTheAttributeMask) {
  EXPECT_EQ(Search("*.MOD", 0),
            (std::vector<std::string>{"APPLE.MOD", "MANGOT~1.MOD", "ZEBRA.MOD"}));
  // The mask adds folders to the ordinary files instead of picking folders alone, and the dot file
  // still stays out. Files and folders are sorted together, which puts B between APPLE.MOD and
  // MANGOT~1.MOD.
  EXPECT_EQ(Search("*.*", kAttrDirectory),
            (std::vector<std::string>{".", "..", "APPLE.MOD", "B", "MANGOT~1.MOD", "NOTES.TXT",
                                      "OLDSON~1", "ZEBRA.MOD"}));
  // A dot file is hidden: found only when hidden entries are asked for.
  EXPECT_EQ(Search("*.MOD", kAttrHidden),
            (std::vector<std::string>{"APPLE.MOD", "MANGOT~1.MOD", "SECRET~1.MOD", "ZEBRA.MOD"}));
  // The root has no "." and "..".
  EXPECT_EQ(Search("C:\\*.*", kAttrDirectory), (std::vector<std::string>{"MUSIC", "PROG"}));
  EXPECT_EQ(Search("OLDSON~1\\*.*", kAttrDirectory), (std::vector<std::string>{".", ".."}));

  SearchRec rec;
  ASSERT_EQ(FindFirst("zebra.mod", 0, rec), 0);
  EXPECT_EQ(rec.size, 7u);
  EXPECT_EQ(rec.attr, kAttrArchive);
  ASSERT_EQ(FindFirst("B", kAttrDirectory, rec), 0);
  EXPECT_EQ(rec.attr, kAttrDirectory);
  EXPECT_EQ(FindFirst("*.XM", 0, rec), 18);
  EXPECT_EQ(FindFirst("NOWHERE\\*.*", 0, rec), 3);
}

TEST_F(DirectoriesTest, ASearchContinuesAfterAnotherOneBegan) {
  // How far a search has got must belong to its own SearchRec, so the inner search over another
  // folder may not move the outer one.
  SearchRec outer, inner;
  ASSERT_EQ(FindFirst("*.MOD", 0, outer), 0);
  ASSERT_EQ(FindFirst("C:\\*.*", kAttrDirectory, inner), 0);
  ASSERT_EQ(FindNext(outer), 0);
  EXPECT_STREQ(outer.name, "MANGOT~1.MOD");
}

TEST_F(DirectoriesTest, ChangeAndGetDirectory) {
  EXPECT_EQ(GetDir(0), "C:\\MUSIC");
  EXPECT_EQ(ChDir("oldson~1"), 0);
  EXPECT_EQ(GetDir(0), "C:\\MUSIC\\OLDSON~1");
  EXPECT_EQ(ChDir(".."), 0);
  EXPECT_EQ(GetDir(0), "C:\\MUSIC");
  EXPECT_EQ(ChDir("NOWHERE"), 3);
  EXPECT_EQ(ChDir("APPLE.MOD"), 3);
  EXPECT_EQ(ChDir("\\"), 0);
  EXPECT_EQ(GetDir(0), "C:\\");
  EXPECT_EQ(ChDir(".."), 3);  // nothing above the root
  // A path with a drive letter also makes that drive current. GetDir takes 0 for the current drive
  // and 3 for C:, so both can be asked here.
  EXPECT_EQ(ChDir("Q:\\"), 0);
  EXPECT_EQ(GetDir(0), "Q:\\");
  EXPECT_EQ(GetDir(3), "C:\\");  // drive C: kept its own directory
  EXPECT_EQ(SetDrive('X'), 15);
  EXPECT_EQ(GetDir(0), "Q:\\");
  EXPECT_EQ(ChDir("C:\\MUSIC\\B"), 0);
  EXPECT_EQ(GetDir(0), "C:\\MUSIC\\B");
  FileRec f;
  FileMode = 0;
  EXPECT_EQ(Reset(f, "..\\APPLE.MOD"), 0);  // relative to the new current directory
}

TEST(DosDeepStart, AStartDirectoryTooDeepForDosBecomesTheRootOfDriveD) {
  std::string root = dostest::FreshRoot("deep");
  // Eight folders of 8 letters and 7 separators make 8 * 8 + 7 = 71 characters, more than the 64
  // bytes DOS has for a current directory.
  std::string deep =
      "ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH";  // 71 as DOS
  dostest::MakeFile(root, deep + "/TUNE.MOD", 3);
  dostest::MakeDir(root, deep + "/INNER");
  Boot(dostest::Settings(root, deep));
  EXPECT_EQ(GetDir(0), "D:\\");
  EXPECT_EQ(Search("*.MOD", 0), (std::vector<std::string>{"TUNE.MOD"}));
  FileRec f;
  FileMode = 0;
  EXPECT_EQ(Reset(f, "TUNE.MOD"), 0);
  EXPECT_EQ(ChDir("INNER"), 0);
  EXPECT_EQ(GetDir(0), "D:\\INNER");
  // On C: the same folders are there as deep as DOS allows, and no deeper.
  std::string c_path = "C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH";
  // Seven levels make 7 * 8 + 6 = 62 characters and fit. The eighth folder exists on the host, but
  // entering it would make 71, so it is refused with 3 and the directory stays.
  EXPECT_EQ(ChDir(c_path), 0);
  EXPECT_EQ(GetDir(0), c_path);
  EXPECT_EQ(ChDir("ABCDEFGH"), 3);
  EXPECT_EQ(GetDir(0), c_path);
}

// A folder and a file the user may not read. Root reads everything, so then the checks run
// in a child that has given up its privileges, which must still reach the tree: it lies in
// the system's temporary folder, not under the build tree (a clone in a private home).
TEST(DosPermissions, UnreadableFolderShowsOnlyItsWayOutAndUnreadableFileIsError5) {
  const dostest::OpenFolder open_folder("perm");
  const std::string& root = open_folder.path;
  // The file goes in before its folder loses its mode, since an ordinary user could not create it
  // afterwards.
  dostest::MakeFile(root, "LOCKED/INSIDE.MOD", 1);
  ::chmod(dostest::MakeFile(root, "SECRET.MOD", 1).c_str(), 0);
  ::chmod((root + "/LOCKED").c_str(), 0);
  pc::MachineSettings settings = dostest::Settings(root);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is given up first, because after the change of user the process may no longer
    // change its group. The six checks below add up to at most 63, so 100 cannot be mistaken for
    // them.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    Boot(settings);
    int failures = 0;
    FileRec f;
    FileMode = 0;
    // Each failed check sets its own bit, so one exit code tells them apart: 5 would mean that
    // checks 0 and 2 failed.
    failures |= (Reset(f, "SECRET.MOD") != 5) << 0;
    failures |= (Reset(f, "LOCKED\\INSIDE.MOD") != 5) << 1;
    failures |= (Search("LOCKED\\*.*", kAttrDirectory) != std::vector<std::string>{".", ".."}) << 2;
    SearchRec rec;
    failures |= (FindFirst("LOCKED\\*.MOD", 0, rec) != 18) << 3;
    failures |= (ChDir("LOCKED") != 0 || ChDir("..") != 0) << 4;
    failures |= (Search("*.MOD", 0) != std::vector<std::string>{"SECRET.MOD"}) << 5;
    // _exit skips destructors, so the child leaves the tree for the parent to remove and does not
    // go on to other tests.
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks, bit by bit (100: could not drop privileges)";
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

// A folder is listed once, and again only when it has changed.
// Each start folder lies in SUB beside files whose names may take its DOS name from it.
TEST(DosStartFolder, IsNamedAsTheListingOfItsFolderNamesIt) {
  // These cases need a host that tells upper from lower case. A name already in DOS form keeps it,
  // so the file GAMES pushes games to GAMES~1. The others are served in byte order: Games comes
  // before games and takes GAMES. Likewise a. comes before a~1 and gets the alias A~1, which
  // leaves A~1~1 for the folder.
  struct Case {
    const char* start;
    std::vector<const char*> beside;
    const char* dos;
  } cases[] = {
      {"GAMES", {}, "GAMES"},
      {"games", {}, "GAMES"},
      {"games", {"GAMES"}, "GAMES~1"},
      {"games", {"Games"}, "GAMES~1"},
      {"Games", {"games"}, "GAMES"},
      {"GAMES", {"games"}, "GAMES"},
      {"games", {"games.mod", "GAMES.MOD"}, "GAMES"},
      {"a~1", {}, "A~1"},
      {"a~1", {"a."}, "A~1~1"},
      {"old songs", {}, "OLDSON~1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string root = dostest::FreshRoot("start" + std::to_string(n++));
    dostest::MakeDir(root, std::string("SUB/") + c.start);
    for (const char* name : c.beside) dostest::MakeFile(root, std::string("SUB/") + name);
    Boot(dostest::Settings(root, std::string("SUB/") + c.start));
    EXPECT_EQ(GetDir(0), std::string("C:\\SUB\\") + c.dos) << c.start;
    std::vector<hostfs::Entry> entries;
    ASSERT_TRUE(hostfs::ListNames(root + "/SUB", entries));
    auto listed = std::find_if(entries.begin(), entries.end(),
                               [&c](const hostfs::Entry& e) { return e.host_name == c.start; });
    ASSERT_NE(listed, entries.end()) << c.start;
    EXPECT_EQ(listed->dos_name, c.dos) << c.start;
  }
}

TEST(DosStartFolder, IsNamedAnewWhenATwinComesBesideIt) {
  std::string root = dostest::FreshRoot("start-twin");
  dostest::MakeDir(root, "SUB/games");
  Boot(dostest::Settings(root, "SUB/games"));
  EXPECT_EQ(GetDir(0), "C:\\SUB\\GAMES");
  // GAMES is in DOS form as it stands and claims that name, so the second boot may not reuse the
  // name the folder had at the first.
  dostest::MakeFile(root, "SUB/GAMES");
  Boot(dostest::Settings(root, "SUB/games"));
  EXPECT_EQ(GetDir(0), "C:\\SUB\\GAMES~1");
}

TEST(HostFolders, AListingFollowsTheFolderAsItChanges) {
  std::string root = dostest::FreshRoot("listing");
  dostest::MakeFile(root, "first long name.mod", 1);
  auto names = [&root] {
    std::vector<hostfs::Entry> entries;
    EXPECT_TRUE(hostfs::ListNames(root, entries));
    std::string all;
    for (const auto& e : entries) all += e.dos_name + " ";
    return all;
  };
  EXPECT_EQ(names(), "FIRSTL~1.MOD ");
  // Nothing changed between these two calls, so a listing kept from the first must read the same
  // as a new one.
  EXPECT_EQ(names(), "FIRSTL~1.MOD ");
  dostest::MakeFile(root, "a second long name.mod", 1);
  EXPECT_EQ(names(), "ASECON~1.MOD FIRSTL~1.MOD ");
  std::filesystem::remove(root + "/first long name.mod");
  EXPECT_EQ(names(), "ASECON~1.MOD ");
}

}  // namespace
}  // namespace pc
