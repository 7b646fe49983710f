/*
 * Boots a simulated PC with chosen hardware, runs the whole QvmodProgram on it and compares the
 * text, colours and machine state left behind. The machines come from NoCard, so a run ends by
 * itself, at a refusal or an error report, and still returns 0. Each test boots first, then runs,
 * and reads the screen only afterwards. The rows keep a fixed order: five start lines, the
 * expanded memory lines, then the message that ended the run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/program.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/devices/pit.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "support/screen_text.h"
#include "util/console_out.h"

namespace {

// (80 - 32) / 2 = 24 spaces centre the 32-character text on the 80-column row.
const std::string kBanner = std::string(24, ' ') + "Quorvelant...Big, Gooey, Better.";
// The empty strings stand for blank rows, so these fill rows 0 to 4 and the expanded memory lines
// begin at row 5.
const std::vector<std::string> kStartLines = {kBanner, "",
                                              "Four, six and eight channel MODs, played right.",
                                              "Made for the UltraSound card.", ""};
const std::vector<std::string> kVgaRefusal = {
    "QVMOD requires a VGA compatible graphics adapter to execute.",
    "to execute.  Program aborted."};
const std::vector<std::string> kCpuRefusal = {
    "QVMOD requires an 80386 or better CPU in order to execute.", "Execution aborted."};
const std::vector<std::string> kGusRefusal = {
    "QVMOD requires an UltraSound or UltraSound MAX to execute.", "Execution aborted."};

// With the other settings at their defaults, the VGA and CPU checks pass and the UltraSound check
// is the one that refuses.
pc::MachineSettings NoCard() {
  pc::MachineSettings s;
  s.gf1 = false;
  return s;
}

// Returns an empty list when first lies past the end. That also covers callers passing rows.size()
// - 2 with fewer than two rows: the unsigned value wraps to a huge number and the comparison fails
// instead of reading out of range.
std::vector<std::string> RowsFrom(size_t first) {
  std::vector<std::string> rows = screen::Rows();
  return first < rows.size() ? std::vector<std::string>(rows.begin() + first, rows.end())
                             : std::vector<std::string>{};
}

TEST(StartupScreen, BannerStartLinesAndEmsLines) {
  pc::Boot(NoCard());
  EXPECT_EQ(pc::RunProgram(QvmodProgram), 0);
  std::vector<std::string> rows = screen::Rows();
  // Five start lines, two memory lines and two refusal lines make 9. The check must stop the test
  // here, because the indexing below relies on it.
  ASSERT_GE(rows.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 5), kStartLines);
  EXPECT_EQ(rows[5], "8192K Expanded Memory available.");
  EXPECT_EQ(rows[6], "0K Expanded Memory allocated.");
  // White on red covers the first 74 cells, well past the end of the text at cell 56. The last 6
  // keep light grey on black.
  EXPECT_EQ(screen::Attrs(0), std::string(74, '\x4F') + std::string(6, '\x07'));
  EXPECT_EQ(screen::Attr(0, 2), 0x0F);
  EXPECT_EQ(screen::Attr(0, 5), 0x0F);
  EXPECT_EQ(RowsFrom(rows.size() - 2), kGusRefusal);
  EXPECT_EQ(screen::Attr(0, int(rows.size()) - 1), 0xF7);
  // Rows count from 0, so this puts the cursor at the start of the line just below the last text.
  EXPECT_EQ(screen::CursorRow(), int(rows.size()));
  EXPECT_EQ(screen::CursorCol(), 0);
}

// The case lacking both a VGA and a good CPU settles the order: only the VGA message may appear.
// The two that pass the CPU check run on into the UltraSound refusal, which shows where the CPU
// limit lies.
TEST(StartupScreen, RefusalsComeInTheirOrderAndOnlyTheFirst) {
  struct Case {
    const char* what;
    bool vga;
    pc::CpuClass cpu;
    std::vector<std::string> refusal;
  } cases[] = {
      {"no VGA", false, pc::CpuClass::k80486, kVgaRefusal},
      {"no VGA and an 80286", false, pc::CpuClass::k80286, kVgaRefusal},
      {"80286", true, pc::CpuClass::k80286, kCpuRefusal},
      {"8088", true, pc::CpuClass::k8088, kCpuRefusal},
      {"8086", true, pc::CpuClass::k8086, kCpuRefusal},
      {"80386 passes", true, pc::CpuClass::k80386, kGusRefusal},
      {"80486 passes", true, pc::CpuClass::k80486, kGusRefusal},
  };
  for (const Case& c : cases) {
    pc::MachineSettings s = NoCard();
    s.vga = c.vga;
    s.cpu = c.cpu;
    pc::Boot(s);
    EXPECT_EQ(pc::RunProgram(QvmodProgram), 0) << c.what;
    std::vector<std::string> rows = screen::Rows();
    ASSERT_GE(rows.size(), 9u) << c.what;
    EXPECT_EQ(RowsFrom(rows.size() - 2), c.refusal) << c.what;
    // The memory lines stand at the same rows in every case, so they are printed before any of
    // these refusals.
    EXPECT_EQ(rows[6], "0K Expanded Memory allocated.") << c.what;
  }
}

TEST(StartupScreen, EveryModuleGivesBackWhatItTook) {
  pc::Boot(NoCard());
  // The vectors and the free memory are saved after Boot and before the run, so the comparison
  // covers just what the program itself changed.
  pc::FarPtr int08 = pc::GetVector(0x08), int09 = pc::GetVector(0x09), int1c = pc::GetVector(0x1C);
  uint32_t free = pc::MemAvail();
  EXPECT_EQ(pc::RunProgram(QvmodProgram), 0);
  EXPECT_EQ(pc::GetVector(0x08), int08);
  EXPECT_EQ(pc::GetVector(0x09), int09);
  EXPECT_EQ(pc::GetVector(0x1C), int1c);
  EXPECT_EQ(pc::ThePit().Divisor(), 65535u);
  EXPECT_EQ(pc::MemAvail(), free);
  EXPECT_TRUE(pc::InterruptsEnabled());
}

TEST(StartupScreen, WithoutEmsTheStartGoesOn) {
  pc::MachineSettings s = NoCard();
  s.ems = false;
  pc::Boot(s);
  EXPECT_EQ(pc::RunProgram(QvmodProgram), 0);
  std::vector<std::string> rows = RowsFrom(5);
  // One line about the missing manager and two of the refusal are the least that can follow the
  // start lines.
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], "No EMM manager detected.");
  EXPECT_EQ(RowsFrom(screen::Rows().size() - 2), kGusRefusal);
}

TEST(StartupScreen, AnOldEmsDriverEndsTheStartWithTheReport) {
  pc::MachineSettings s = NoCard();
  // The version is packed as one digit per half byte, so 0x32 is 3.2, below the required 4.0.
  s.ems_version = 0x32;
  pc::Boot(s);
  pc::FarPtr int09 = pc::GetVector(0x09);
  EXPECT_EQ(pc::RunProgram(QvmodProgram), 0);
  EXPECT_EQ(pc::GetVector(0x09), int09);  // the modules that had started still shut down
  std::vector<std::string> rows = RowsFrom(5);
  // The exact count shows that no hardware refusal follows the report.
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0], "EMM manager must be version 4.0 or greater.");
  EXPECT_EQ(rows[1], "No EMM used.");
  EXPECT_EQ(rows[2], "The following error occured in unit EMM64.");
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(rows[4], "Error #26");
  EXPECT_EQ(rows[5], "EMM manager version is below 4.0.");
  EXPECT_EQ(rows[6], "");
  // MemAvail is read after the run, so this holds only if the report printed the same amount as is
  // free at the end.
  EXPECT_EQ(rows[7], "Conventional memory free: " + NumToStr(int32_t(pc::MemAvail())));
  EXPECT_EQ(rows[8], "Expanded memory free: 0");
  EXPECT_EQ(rows[9].substr(0, 9), "Address =");
  // The address itself may vary, so only its label and the 9 characters after it are counted.
  EXPECT_EQ(rows[9].size(), 18u);
}

}  // namespace
