/*
 * Runs small stand-alone bodies, or the default program when the context names none, through the
 * headless host and compares the exit code, screen, messages and output files with what is
 * expected. RunBody puts a plain function in the program's place. These bodies run in the test's
 * own process and report through globals, so a test that reads such a global depends on it being
 * reset or rewritten by its own run. The watchdog tests end their process, so they run as death
 * tests in a child.
 */
#include "host/run/headless_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/run/pc_run.h"
#include "host/run/watchdog.h"
#include "platform/core/clock.h"
#include "platform/core/cpu.h"
#include "platform/core/memory.h"
#include "platform/core/ports.h"
#include "platform/rtl/runtime.h"
#include "support/test_files.h"

namespace host {
namespace {

// The folder is shared by the tests and not emptied between runs, so a test that checks whether a
// file exists must remove it first.
std::filesystem::path TestDir() {
  auto dir = testsupport::TestFilesDir() / "host-run";
  std::filesystem::create_directories(dir);
  return dir;
}

RunResult RunBody(const std::vector<std::string>& words, void (*program)()) {
  RunContext context;
  context.program_dir = QVMOD_BUILD_DIR;
  context.program = program;
  return HeadlessRun(words, context);
}

// A cell is two bytes, the character at the even offset and its attribute after it: row 2, column
// 5 starts at (2 * 80 + 5) * 2 = 330. Nothing is clipped, so text that passes column 79 runs on
// into the next row.
void PutText(int row, int col, const char* text, uint8_t attr) {
  for (int i = 0; text[i]; ++i) {
    uint16_t off = uint16_t((row * 80 + col + i) * 2);
    pc::PokeB(pc::FarPtr{off, pc::kTextSeg}, uint8_t(text[i]));
    pc::PokeB(pc::FarPtr{uint16_t(off + 1), pc::kTextSeg}, attr);
  }
}

// 0x0720 is a blank in attribute 07h: the low byte is the character 20h, the high byte the
// attribute.
void ClearText() {
  for (int i = 0; i < 80 * 25; ++i) PokeW(pc::FarPtr{uint16_t(i * 2), pc::kTextSeg}, 0x0720);
}

// WriteAndHalt sets this and nothing but a test clears it, so a test must set it to false before a
// run that it expects to be refused.
bool g_ran = false;
std::vector<std::string> g_args;

// The two blanks after "first" and the untouched row 1 are there to show how the result trims the
// screen.
void WriteAndHalt() {
  g_ran = true;
  g_args = pc::Settings().args;
  ClearText();
  PutText(0, 0, "first  ", 0x0F);
  PutText(2, 5, "\xDB third", 0x4E);
  pc::Halt(7);
}

TEST(HeadlessRun, ResultHasTheExitCodeAndTheFinalScreen) {
  g_ran = false;
  RunResult r = RunBody({"--no-gus", "song.mod", "extra"}, WriteAndHalt);
  EXPECT_TRUE(g_ran);
  EXPECT_EQ(g_args, (std::vector<std::string>{"song.mod", "extra"}));
  EXPECT_EQ(r.exit_code, 7);
  // Blanks at a row's end and empty rows below the last text are cut, while the empty row between
  // two texts stays. Character DBh comes out as the full block U+2588.
  EXPECT_EQ(r.screen_rows, (std::vector<std::string>{"first", "", "     \u2588 third"}));
  EXPECT_EQ(r.stdout_text, "first\n\n     \u2588 third\n");
  ASSERT_EQ(r.cells.size(), 80u * 25);
  // Cells keep the raw words, row by row: index 165 holds attribute 4Eh in the high byte and
  // character DBh in the low one.
  EXPECT_EQ(r.cells[2 * 80 + 5], 0x4EDB);
  EXPECT_EQ(r.stderr_text, "");
}

TEST(HeadlessRun, BadCommandLinesRunNothing) {
  for (const auto& words :
       {std::vector<std::string>{"--bogus"}, std::vector<std::string>{"--keys", "1:Nope"},
        std::vector<std::string>{"--heap=9999"}}) {
    g_ran = false;
    RunResult r = RunBody(words, WriteAndHalt);
    EXPECT_FALSE(g_ran);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.stdout_text, "");
    EXPECT_TRUE(r.screen_rows.empty());
    ASSERT_FALSE(r.stderr_text.empty());
    EXPECT_EQ(r.stderr_text.rfind("qvmod: ", 0), 0u);
    // The first line feed must be the last character; a message without one fails too, since npos
    // is no match.
    EXPECT_EQ(r.stderr_text.find('\n'), r.stderr_text.size() - 1) << "one line";
  }
}

TEST(HeadlessRun, HelpAndVersionAnswerWithoutARun) {
  g_ran = false;
  RunResult help = RunBody({"--help"}, WriteAndHalt);
  RunResult version = RunBody({"--version", "--headless"}, WriteAndHalt);
  EXPECT_FALSE(g_ran);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.stdout_text.find("--keys SCRIPT"), std::string::npos);
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.stdout_text.rfind("qvmod ", 0), 0u);
}

struct Key {
  pc::Time at;
  uint8_t byte;
};
std::vector<Key> g_keys;

// Reading port 60h takes the scan byte. The 20h written to port 20h ends the interrupt; without it
// the interrupt controller would hold back the next key.
void RecordKey(pc::Regs&) {
  g_keys.push_back({pc::Now(), pc::InB(0x60)});
  pc::OutB(0x20, 0x20);
}

// The handler is installed before IRQ 1 is unmasked (bit 1 of the mask at port 21h), so no key can
// reach the old vector in between.
void RecordKeysForTwoSeconds() {
  g_keys.clear();
  pc::SetVector(0x09, pc::CodeAddress(RecordKey));
  pc::OutB(0x21, pc::InB(0x21) & ~0x02);
  pc::EnableInterrupts();
  pc::WaitUntil(pc::Seconds(2));
}

TEST(HeadlessRun, KeyScriptArrivesAtTheKeyboardControllerOnTime) {
  RunResult r = RunBody({"--no-gus", "--keys", "1:Alt+X 1.5:+Up"}, RecordKeysForTwoSeconds);
  EXPECT_EQ(r.exit_code, 0);
  std::vector<uint8_t> bytes;
  for (const Key& k : g_keys) bytes.push_back(k.byte);
  // Alt+X is a tap: 38h 2Dh at 1 s, then the releases ADh B8h 40 ms later. +Up is a press alone,
  // E0h 48h at 1.5 s. Entries 0, 2 and 4 are therefore the first bytes of the three moments.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x38, 0x2D, 0xAD, 0xB8, 0xE0, 0x48}));
  ASSERT_EQ(g_keys.size(), 6u);
  EXPECT_NEAR(pc::ToSeconds(g_keys[0].at), 1.0, 0.001);
  EXPECT_NEAR(pc::ToSeconds(g_keys[2].at), 1.04, 0.001);
  EXPECT_NEAR(pc::ToSeconds(g_keys[4].at), 1.5, 0.001);
}

pc::Time g_end = 0;
// The loop has no exit of its own, so End's destructor notes the time when the run is broken off
// by unwinding the stack.
void WaitForever() {
  ClearText();
  PutText(0, 0, "waiting", 0x07);
  struct End {
    ~End() { g_end = pc::Now(); }
  } end;
  while (true) pc::WaitForEvent();
}

// A path far too deep for DOS still opens: its folder becomes a drive of its own.
TEST(HeadlessRun, ASongDeepDownOpensByItsAbsolutePath) {
  std::filesystem::path deep = TestDir();
  // Fourteen levels of eight letters and a separator add 126 characters to the path.
  for (int level = 0; level < 14; ++level) deep /= "abcdefgh";
  std::filesystem::create_directories(deep);
  std::filesystem::copy_file(QVMOD_BUILD_DIR "/DEMO.MOD", deep / "DEMO.MOD",
                             std::filesystem::copy_options::overwrite_existing);
  RunContext context;
  // No program is set here, so the run is of the default one, which has to open the song itself.
  context.program_dir = QVMOD_BUILD_DIR;
  RunResult r = HeadlessRun({"--time-limit=3", (deep / "DEMO.MOD").string()}, context);
  EXPECT_EQ(r.exit_code, 255);
  ASSERT_FALSE(r.screen_rows.empty());
  EXPECT_EQ(r.screen_rows[0].rfind("qvmod demo, 4 channels.", 0), 0u) << r.stdout_text;
}

TEST(HeadlessRun, TimeLimitEndsWithTheUserBreak) {
  RunResult r = RunBody({"--no-gus", "--time-limit=2.5"}, WaitForever);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NEAR(pc::ToSeconds(g_end), 2.5, 0.02);
  EXPECT_EQ(r.screen_rows.at(0), "waiting");
}

TEST(HeadlessRun, WithoutATimeLimitAHeadlessRunEndsAfterAnHour) {
  RunResult r = RunBody({"--no-gus"}, WaitForever);
  EXPECT_EQ(r.exit_code, 255);
  // The hour is counted on the PC's clock, which g_end is read from.
  EXPECT_NEAR(pc::ToSeconds(g_end), 3600, 0.02);
}

void TextThenGraphics() {
  ClearText();
  PutText(0, 0, "in text", 0x07);
  // Byte 49h of the BIOS data area holds the video mode. Changing it leaves text memory as it was,
  // which is why the final text dump at 2 s still finds "in text" after the switch to 13h.
  pc::PokeB(pc::FarPtr{0x49, pc::kBiosDataSeg}, 0x03);
  pc::WaitUntil(pc::Seconds(1));
  pc::PokeB(pc::FarPtr{0x49, pc::kBiosDataSeg}, 0x13);
  pc::PokeB(pc::FarPtr{0, pc::kVgaGraphicsSeg}, 9);
  pc::WaitUntil(pc::Seconds(2));
}

// A file that cannot be opened gives an empty string. Binary mode keeps the bytes unchanged, as
// the WAV sizes and comparisons need.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HeadlessRun, ShotsAtTheirTimesAndTheFinalFiles) {
  auto dir = TestDir();
  // Leftovers of an earlier run would make the checks for absent files fail and could let the
  // others pass on old contents.
  for (const char* f :
       {"shot1.txt", "shot2.png", "final.txt", "final.png", "early.png", "late.txt"}) {
    std::filesystem::remove(dir / f);
  }
  RunResult r = RunBody({"--no-gus", "--shot", "0.5:" + (dir / "shot1.txt").string(),
                         "--shot=1.5:" + (dir / "shot2.png").string(), "--dump",
                         (dir / "final.txt").string(), "--png", (dir / "final.png").string()},
                        TextThenGraphics);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.stderr_text, "");
  std::string shot1 = ReadAll(dir / "shot1.txt");
  EXPECT_EQ(shot1.rfind("qvmod text screen 80 x 25 at 0.500000 s\nin text ", 0), 0u) << shot1;
  // A PNG starts with the byte 89h, so its letters are at 1 to 3.
  EXPECT_EQ(ReadAll(dir / "shot2.png").substr(1, 3), "PNG");
  EXPECT_EQ(ReadAll(dir / "final.png").substr(1, 3), "PNG");
  EXPECT_NE(ReadAll(dir / "final.txt").find("at 2.000000 s\nin text "), std::string::npos);

  // A shot due after the end is not taken, and the run says so.
  RunResult late =
      RunBody({"--no-gus", "--shot=5:" + (dir / "late.txt").string()}, TextThenGraphics);
  EXPECT_FALSE(std::filesystem::exists(dir / "late.txt"));
  EXPECT_NE(late.stderr_text.find("--shot: the run ended before"), std::string::npos);

  // A PNG asked for while the screen shows text is refused with a note, not written.
  RunResult text = RunBody({"--no-gus", "--png=" + (dir / "early.png").string()}, WriteAndHalt);
  EXPECT_FALSE(std::filesystem::exists(dir / "early.png"));
  EXPECT_NE(text.stderr_text.find("--png: "), std::string::npos);
  EXPECT_NE(text.stderr_text.find("mode 13h"), std::string::npos);
}

void WaitOneSecond() { pc::WaitUntil(pc::Seconds(1)); }

TEST(HeadlessRun, WavHoldsEveryFrameOfTheRun) {
  auto path = TestDir() / "run.wav";
  std::filesystem::remove(path);
  RunResult r = RunBody({"--wav", path.string()}, WaitOneSecond);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.stderr_text, "");
  std::string wav = ReadAll(path);
  ASSERT_GE(wav.size(), 44u);
  uint32_t data_bytes = 0;
  // In a 44-byte WAV header the length of the samples is at offset 40, low byte first; the copy
  // relies on a host with the same byte order.
  std::memcpy(&data_bytes, wav.data() + 40, 4);
  EXPECT_EQ(data_bytes, wav.size() - 44);
  // Four bytes make a frame: two channels of 16 bits.
  EXPECT_NEAR(double(data_bytes / 4), 19294.0, 20.0);  // one second at the card's rate
}

TEST(HeadlessRun, AWavFileThatCannotBeCreatedRunsNothing) {
  g_ran = false;
  // The folder "missing" is not created by any test here, so opening the file fails before the
  // program starts.
  RunResult r = RunBody({"--wav", (TestDir() / "missing" / "x.wav").string()}, WriteAndHalt);
  EXPECT_FALSE(g_ran);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(r.cells.empty());
  EXPECT_NE(r.stderr_text.find("--wav: cannot create"), std::string::npos);
}

TEST(HeadlessRun, TheSameCommandLineGivesTheSameScreenAndSamples) {
  RunContext context;
  context.program_dir = QVMOD_BUILD_DIR;
  std::string song = std::string(QVMOD_BUILD_DIR) + "/DEMO.MOD";
  std::vector<std::string> wavs;
  std::vector<RunResult> runs;
  for (const char* name : {"same1.wav", "same2.wav"}) {
    std::string wav = (TestDir() / name).string();
    // The two command lines differ in the WAV's name alone.
    runs.push_back(HeadlessRun(
        {"--time-limit=4", "--keys", "1:Enter 2:Down 2.5:Enter", "--wav", wav, song}, context));
    wavs.push_back(ReadAll(wav));
  }
  EXPECT_EQ(runs[0].exit_code, runs[1].exit_code);
  EXPECT_EQ(runs[0].cells, runs[1].cells);
  EXPECT_EQ(runs[0].stderr_text, runs[1].stderr_text);
  // Without samples beyond the header, two empty recordings would count as equal.
  EXPECT_GT(wavs[0].size(), 44u);
  EXPECT_TRUE(wavs[0] == wavs[1]) << "the two runs' samples differ";
}

void SpinWithoutTouchingThePc() {
  // The volatile read keeps the compiler from assuming that the loop ends and removing it.
  volatile bool forever = true;
  while (forever) {}
}

TEST(HeadlessRunDeathTest, WatchdogEndsALoopThatNeverTouchesThePc) {
  // The threadsafe style starts the test binary afresh for the child instead of going on from a
  // fork, which matters when threads are about.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RunContext context;
  context.program_dir = QVMOD_BUILD_DIR;
  context.program = SpinWithoutTouchingThePc;
  context.watchdog = true;
  EXPECT_EXIT(HeadlessRun({"--no-gus"}, context), ::testing::ExitedWithCode(kWatchdogExitCode),
              "clock has stood still");
}

// A display that hangs once for longer than the watchdog waits, as a stalled terminal or
// sound device would hold up the host's work.
class StallingDisplay final : public Display {
 public:
  void Refresh() override {
    // The sleep must outlast the watchdog's wait, or the test would prove nothing.
    if (!stalled_) std::this_thread::sleep_for(std::chrono::seconds(6));
    stalled_ = true;
  }
  void Show(pc::Time) override {}

 private:
  bool stalled_ = false;
};

void WaitTwoSeconds() { pc::WaitUntil(pc::Seconds(2)); }

TEST(HeadlessRunDeathTest, WatchdogLeavesTheHostsOwnWaitsAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RunContext context;
  context.program_dir = QVMOD_BUILD_DIR;
  context.program = WaitTwoSeconds;
  context.watchdog = true;
  // RunOnPc is called directly because it accepts the display as an argument. _Exit hands its
  // result to the death test as the child's exit code; a run without a result gives -1, which is
  // not the expected 0.
  auto run = [&context] {
    Options options;
    options.headless = true;
    options.machine.gf1 = false;
    StallingDisplay display;
    NoAudio audio;
    NoPacer pacer;
    std::string notes;
    bool output_failed = false;
    std::_Exit(
        RunOnPc(options, context, {&display, &audio, &pacer}, notes, output_failed).value_or(-1));
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace host
