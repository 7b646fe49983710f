/*
 * Ends the program in many ways and checks the report left on the text screen, the exit code and
 * the state handed back. Each test boots a machine, puts the failing action in g_fail and runs
 * StartThenFail, which starts the modules, writes a loading message and calls the action. The
 * screen is read after RunProgram returns, when the exit procedures have done their work.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ems/emm.h"
#include "graphics/frame_limiter.h"
#include "graphics/vga_mode.h"
#include "input/timer_services.h"
#include "main/directories.h"
#include "main/fatal_report.h"
#include "main/mouse.h"
#include "platform/core/machine.h"
#include "platform/dos/dos_services.h"
#include "platform/rtl/console.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "support/screen_text.h"
#include "util/console_out.h"
#include "util/errors.h"
#include "util/util_start.h"

namespace {

// The main exit procedure is installed after the modules have started. Its report comes out while
// the graphics module still holds its virtual screen, and the expected free memory depends on
// that.
void StartModulesAndMainExitProc() {
  pc::con::ResetConsole();
  UtilStart();
  IODelay();
  MouseStart();
  EMMInit();
  GraphicsStart();
  InstallMainExitProc();
}

// The offset comes first and the segment second, so the report prints this as 5678:1234.
constexpr pc::FarPtr kFailedAt{0x1234, 0x5678};

// A plain function pointer, so the lambdas put here can capture nothing.
void (*g_fail)();
void StartThenFail() {
  StartModulesAndMainExitProc();
  pc::con::GotoXY(1, 12);
  pc::con::Write("Loading MOD...");
  g_fail();
}

struct Case {
  const char* what;
  void (*fail)();
  std::string unit;
  std::string number;
  std::string message;
  std::string address;  // "" no line, "*" ErrorAt's, "?" any address, else the line itself
};

// The lines the report must show: its first line continues the console's row.
std::vector<std::string> ExpectedRows(const Case& c, uint32_t free) {
  std::vector<std::string> rows = {
      "Loading MOD...The following error occured in unit " + c.unit + ".",
      "",
      "Error #" + c.number,
      c.message,
      "",
      "Conventional memory free: " + NumToStr(int32_t(free)),
      "Expanded memory free: 0"};
  // ErrorAt is known only once the error has been raised, so this must be called after the run.
  if (c.address == "*")
    rows.push_back("Address =" + HexWord(ErrorAt.seg) + ":" + HexWord(ErrorAt.off));
  else if (!c.address.empty() && c.address != "?")
    rows.push_back(c.address);
  return rows;
}

std::vector<std::string> RowsFrom(size_t first) {
  std::vector<std::string> rows = screen::Rows();
  // The list of rows can be shorter than the screen; starting past its end gives an empty list,
  // not a bad range.
  return first < rows.size() ? std::vector<std::string>(rows.begin() + first, rows.end())
                             : std::vector<std::string>{};
}

TEST(FatalReport, EveryExitCodeClassHasItsLinesAndEndsWithExitCodeZero) {
  // With RaiseError the first number picks the unit, such as 252 for GUSMOD, and the second is the
  // error shown. Run-time errors and plain exit codes report UNKNOWN, and plain exit codes have no
  // address line.
  const Case cases[] = {
      {"RaiseError 252, 30", [] { RaiseError(252, 30); }, "GUSMOD", "30",
       "Unrecognizable MOD format.", "*"},
      {"a module file not found", [] { RaiseError(252, 2); }, "GUSMOD", "2",
       "Could not locate the requested file.", "*"},
      {"a pattern slot in use", [] { RaiseError(252, 252); }, "GUSMOD", "252",
       "Pattern already in use.", "*"},
      {"a block the card heap cannot take", [] { RaiseError(251, 252); }, "GUSHEAP", "252",
       "Unknown", "*"},
      {"an entry not in the library", [] { RaiseError(253, 21); }, "VGA", "21",
       "Entry not in library.", "*"},
      {"an empty table entry", [] { RaiseError(254, 7); }, "EMM64", "7", "", "*"},
      {"run-time error 200", [] { pc::RunError(200, kFailedAt); }, "UNKNOWN", "200",
       "Division by zero in UNKNOWN.", "Address =5678:1234"},
      {"run-time error 203", [] { pc::GetMem(pc::MemAvail() + 8); }, "UNKNOWN", "203",
       "Heap overflow error in UNKNOWN.", "?"},
      {"I/O error 100", [] { pc::RunError(100, kFailedAt); }, "UNKNOWN", "100",
       "Disk read error in UNKNOWN.", "Address =5678:1234"},
      {"exit code 1", [] { pc::Halt(1); }, "UNKNOWN", "1", "Unknown error in UNKNOWN.", ""},
      {"exit code 2", [] { pc::Halt(2); }, "UNKNOWN", "2", "Could not locate the requested file.",
       ""},
      {"exit code 17", [] { pc::Halt(17); }, "UNKNOWN", "17", "Unknown error in UNKNOWN.", ""},
      {"exit code 7", [] { pc::Halt(7); }, "UNKNOWN", "7", "Unknown error in UNKNOWN.", ""},
      {"exit code 102h: its low byte", [] { pc::Halt(0x102); }, "UNKNOWN", "2",
       "Could not locate the requested file.", ""},
  };
  for (const Case& c : cases) {
    pc::Boot(pc::MachineSettings{});
    g_fail = c.fail;
    EXPECT_EQ(pc::RunProgram(StartThenFail), 0) << c.what;
    // The runtime prints its own error message when ErrorAddr is still set, so the report has to
    // leave it null.
    EXPECT_TRUE(pc::ErrorAddr.IsNull()) << c.what;
    // The report is written before the graphics module gives the virtual screen back.
    std::vector<std::string> expected = ExpectedRows(c, pc::MemAvail() - 64000);
    std::vector<std::string> rows = RowsFrom(11);
    // The address of a heap overflow isn't known beforehand, so only its form is checked: 9
    // characters of "Address =" and 9 of segment:offset make 18. The row is then dropped so the
    // rest can be compared.
    if (c.address == "?") {
      ASSERT_EQ(rows.size(), expected.size() + 1) << c.what;
      EXPECT_EQ(rows.back().substr(0, 9), "Address =") << c.what;
      EXPECT_EQ(rows.back().size(), 18u) << c.what;
      rows.pop_back();
    }
    EXPECT_EQ(rows, expected) << c.what;
    // Skips the 14 characters of "Loading MOD..." and covers the 36 up to the unit's name, which
    // must be bright white.
    EXPECT_EQ(screen::Attrs(11).substr(14, 36), std::string(36, '\x0F')) << c.what;
  }
}

// Codes 255 and 0 bring no error report, and 255 reaches the caller unchanged where the reported
// errors end with 0.
TEST(FatalReport, UserBreakAndNormalEnd) {
  struct Case {
    uint16_t code;
    std::vector<std::string> rows;
  } cases[] = {{255, {"Loading MOD...Execution aborted."}}, {0, {"Loading MOD..."}}};
  for (const Case& c : cases) {
    pc::Boot(pc::MachineSettings{});
    // Static, because a lambda without captures can still read it.
    static uint16_t code;
    code = c.code;
    g_fail = [] { pc::Halt(code); };
    EXPECT_EQ(pc::RunProgram(StartThenFail), c.code);
    EXPECT_EQ(RowsFrom(11), c.rows);
  }
}

TEST(FatalReport, CursorAndTextModeComeBack) {
  pc::Boot(pc::MachineSettings{});
  // The BIOS keeps the cursor shape in this word; bit 5 of the high byte, the start line, hides
  // the cursor.
  pc::PokeW(pc::FarPtr{0x60, pc::kBiosDataSeg}, 0x2000);  // cursor hidden
  g_fail = [] { RaiseError(253, 18); };
  EXPECT_EQ(pc::RunProgram(StartThenFail), 0);
  EXPECT_EQ(pc::PeekW(pc::FarPtr{0x60, pc::kBiosDataSeg}), 0x0D0E);  // cursor on lines 13 and 14

  pc::Boot(pc::MachineSettings{});
  // Failing in graphics mode must bring back text mode 3 before the report is written. The mode
  // change clears the screen, so the report starts on row 0 without the loading message.
  g_fail = [] {
    SetGraphicsMode(GraphicsMode);
    RaiseError(253, 18);
  };
  EXPECT_EQ(pc::RunProgram(StartThenFail), 0);
  EXPECT_FALSE(InGraphics);
  EXPECT_EQ(pc::PeekB(pc::FarPtr{0x49, pc::kBiosDataSeg}), 3);            // video mode
  EXPECT_EQ(screen::Row(0), "The following error occured in unit VGA.");  // on a fresh text screen
}

TEST(FatalReport, TheStartDirectoryComesBack) {
  namespace fs = std::filesystem;
  fs::path root = fs::path(testing::TempDir()) / "qvmod_startdir";
  fs::create_directories(root / "MUSIC" / "DEEP");
  struct Case {
    fs::path cwd;
    std::string start_dir;
  } cases[] = {{root / "MUSIC", "C:\\MUSIC"}, {root, "C:\\"}};
  for (const Case& c : cases) {
    pc::MachineSettings s;
    s.host_root = root.string();
    s.host_cwd = c.cwd.string();
    pc::Boot(s);
    g_fail = [] {
      // Saved before the move to DEEP, so the exit has a start directory to return to.
      SaveDirectories();
      EXPECT_EQ(pc::ChDir("C:\\MUSIC\\DEEP"), 0);
      RaiseError(252, 30);
    };
    EXPECT_EQ(pc::RunProgram(StartThenFail), 0);
    EXPECT_EQ(StartDir.View(), c.start_dir);
    EXPECT_EQ(ProgramDir.View(), "Q:\\");
    EXPECT_EQ(pc::GetDir(0), c.start_dir);
  }
  fs::remove_all(root);
}

}  // namespace
