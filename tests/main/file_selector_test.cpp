/*
 * Runs the file selector on real files in a scratch directory, with a script in place of the
 * keyboard. Each Pass of the script supplies the key held down and the code read in one turn of
 * the selector's loop; the fake key functions step through it by way of g_script, g_pass and
 * g_code. The tests then compare the chosen name, the list's globals and the screen.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/screen/cp437.h"
#include "input/keyboard.h"
#include "main/banner.h"
#include "main/file_selector.h"
#include "platform/dos/dos_services.h"
#include "platform/rtl/heap.h"
#include "support/pc_files.h"
#include "support/screen_text.h"
#include "ultrasound/gus_heap.h"

namespace {

namespace fs = std::filesystem;

// Movement keys are scan codes, looked up in KeyDown; Enter and Esc below are character codes,
// delivered through ReadKeyProc.
constexpr uint8_t Up = 0x48, Down = 0x50, PgDn = 0x51;
constexpr uint8_t Enter = 0x0D, Esc = 0x1B;

// One pass of the selector's loop: a key held during it, and a code read at its end; a
// code of 0 reads nothing, and AltX raises QuitFlag as the keyboard handler does.
struct Pass {
  uint8_t held = 0;
  uint8_t code = 0;
  bool alt_x = false;
};
constexpr Pass Hold(uint8_t scan) { return {scan, 0, false}; }
constexpr Pass Key(uint8_t code) { return {0, code, false}; }

std::vector<Pass> g_script;
size_t g_pass = 0;
uint8_t g_code = 0;

// Clears every key before setting the one held in this pass, so a key lasts for one pass unless
// the next step holds it again. Past the script's end nothing is held.
void Prepare(size_t pass) {
  for (auto& k : KeyDown) k.Set(0);
  if (pass < g_script.size() && g_script[pass].held) KeyDown[g_script[pass].held].Set(0x80);
}

// Called once per pass, after the held keys: ends this pass's script step.
bool FakeKeyPressed() {
  Pass p = g_pass < g_script.size() ? g_script[g_pass] : Key(Esc);  // never runs on forever
  if (p.alt_x) QuitFlag = 1;
  // Sets up the held key of the next pass, as this call closes the current one. The first pass has
  // no call before it, so Run prepares it.
  Prepare(++g_pass);
  g_code = p.code;
  return p.code != 0;
}
uint8_t FakeReadKey() { return g_code; }

// Takes rows counted from 1, while screen::Char counts them from 0.
std::string Utf8Row(int row) {
  std::string out;
  for (int c = 0; c < 80; ++c) host::AppendCp437(out, screen::Char(c, row - 1));
  return out;
}

class Selector : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testpc::BootWithProgramDir("file-selector");
    BannerStart();
    FileSelectorStart();
    QuitFlag.Set(0);
    KeyPressedProc = FakeKeyPressed;
    ReadKeyProc = FakeReadKey;
    // A fixed figure, so that the Free GUS Memory line can be compared exactly.
    GUS_MemAvail = 1047552;
    ASSERT_EQ(pc::SetDrive('Q'), 0);
    ASSERT_EQ(pc::ChDir("Q:\\"), 0);
  }
  void File(const std::string& rel, size_t bytes) {
    fs::create_directories((fs::path(dir_) / rel).parent_path());
    std::ofstream(fs::path(dir_) / rel, std::ios::binary) << std::string(bytes, 'x');
  }
  std::string Run(std::vector<Pass> script) {
    g_script = std::move(script);
    g_pass = 0;
    Prepare(0);
    // Starts with a text no test expects, so an empty result shows that the selector itself
    // cleared the name.
    pc::PString<255> name = "unchanged";
    FileSelector(name);
    return name.Str();
  }
  std::string dir_;
};

TEST_F(Selector, ScreenOfAnEmptyRootAndEsc) {
  uint32_t free_before = pc::MemAvail();
  // With no entries, Down, Page Down and Enter must all leave the cursor at 0 and the loop running
  // until Esc.
  EXPECT_EQ(Run({Hold(Down), Hold(PgDn), Key(Enter), Key(Esc)}), "");
  EXPECT_EQ(QuitFlag.Peek(), 1);
  EXPECT_EQ(FileCount, 0);
  EXPECT_EQ(FileCursor, 0);
  EXPECT_EQ(pc::MemAvail(), free_before) << "the list is released";
  EXPECT_EQ(Utf8Row(1),
            "╔════════════════════════╗             The Quorvelant MOD Player                ");
  EXPECT_EQ(Utf8Row(2),
            "║                        ║             for the Gravis UltraSound                ");
  EXPECT_EQ(Utf8Row(5),
            "║                        ║    This is a beta version of this MOD player.        ");
  EXPECT_EQ(Utf8Row(6),
            "║                        ║       All MOD effects are not implemented.           ");
  char dos[200], gus[200];
  // The figure is 18432 bytes below the free memory before the call, because the list is still
  // allocated when the screen is drawn.
  std::snprintf(dos, sizeof dos,
                "║                        ║             Free DOS Memory = %9u              ",
                unsigned(free_before - 18432));
  std::snprintf(gus, sizeof gus,
                "╚════════════════════════╝             Free GUS Memory = %9d              ",
                1047552);
  EXPECT_EQ(Utf8Row(23), dos);
  EXPECT_EQ(Utf8Row(24), gus);
  // Attrs and Attr count rows from 0, so this is the banner's row, just below the one Utf8Row
  // calls 24.
  EXPECT_EQ(screen::Attrs(24), std::string(80, '\x4F'));
  EXPECT_EQ(screen::Attr(39, 0), 0x0F);
  EXPECT_EQ(screen::Attr(39, 22), 0x07);
}

TEST_F(Selector, ScrollingAndPageDown) {
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%02d.MOD", i);
    File(name, size_t(100 + i));
  }
  File("MUSIC/A.MOD", 1);
  std::vector<Pass> down(22, Hold(Down));  // to entry 22, then one step past the window
  down.push_back(Key(Esc));
  EXPECT_EQ(Run(down), "");
  // MUSIC is entry 1 and the file numbered n is entry n + 1. From entry 1, 22 steps reach entry
  // 23; the window shows 22 entries, so its top moves to 2.
  EXPECT_EQ(FileCount, 31);
  EXPECT_EQ(FileTop, 2);
  EXPECT_EQ(FileBottom, 23);
  EXPECT_EQ(FileCursor, 23);
  EXPECT_EQ(screen::Row(1).substr(0, 26), "\xBA S01.MOD            101 \xBA");  // entry 2
  EXPECT_EQ(screen::Row(22).substr(0, 26), "\xBA S22.MOD            122 \xBA");
  EXPECT_EQ(screen::Attr(2, 22), 0x1F);
  EXPECT_EQ(screen::Attr(2, 21), 0x07);

  // The Esc that ended the last run left the flag at 1, which would spoil the check for 0 below.
  QuitFlag.Set(0);
  // The directory comes first; Page Down from entry 1 moves eight entries.
  EXPECT_EQ(Run({Hold(PgDn), Key(Enter)}), "S08.MOD");
  EXPECT_EQ(QuitFlag.Peek(), 0);
  EXPECT_EQ(screen::Row(1).substr(0, 26), "\xBA MUSIC        DIRECTORY \xBA");

  QuitFlag.Set(0);
  // Cursor up on entry 1 does nothing; down then reaches the first file.
  EXPECT_EQ(Run({Hold(Up), Hold(Down), Key(Enter)}), "S01.MOD");
}

// Enter on a directory lists it and stays in the loop, so the last pass needs AltX to leave, with
// an empty name.
TEST_F(Selector, EnterOnDotDotListsTheParentAndAltXLeaves) {
  File("SONGS/ONE.MOD", 5);
  File("TOP.MOD", 7);
  ASSERT_EQ(pc::ChDir("SONGS"), 0);
  // Entries: ".", "..", ONE.MOD; Enter on ".." goes up, where the bar is on entry 1.
  EXPECT_EQ(Run({Hold(Down), Key(Enter), {0, 0, true}}), "");
  EXPECT_EQ(pc::GetDir(0), "Q:\\");
  EXPECT_EQ(QuitFlag.Peek(), 1);
  EXPECT_EQ(FileCount, 2);
  EXPECT_EQ(FileCursor, 1);
  EXPECT_EQ(screen::Row(1).substr(0, 26), "\xBA SONGS        DIRECTORY \xBA");
  EXPECT_EQ(screen::Row(2).substr(0, 26), "\xBA TOP.MOD              7 \xBA");
  // ONE.MOD stood on this row in the longer list before; the shorter one must blank it.
  EXPECT_EQ(screen::Row(3).substr(0, 26), "\xBA                        \xBA");
  EXPECT_EQ(screen::Attr(2, 1), 0x1F);
}

// A text longer than the asked length comes back whole, not cut.
TEST(PadRightText, FillsToLengthOnly) {
  EXPECT_EQ(PadRight("AB", 5), "AB   ");
  EXPECT_EQ(PadRight("ABCDEF", 4), "ABCDEF");
  EXPECT_EQ(PadRight("", 0), "");
}

}  // namespace
