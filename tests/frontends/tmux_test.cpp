// qvmod in a terminal as a new user meets it: tmux runs it, sends the keys and reads the
// screen back with its colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "support/shell.h"

namespace {

using namespace std::chrono_literals;

using testsupport::Shell;

bool HaveTmux() { return Shell("command -v tmux") != ""; }

// Prints "icanon echo " when the terminal is back in its usual modes.
constexpr const char* kTerminalModes =
    R"(stty -a | tr ' ' '\n' | grep -x -e '-\?icanon' -e '-\?echo' | tr '\n' ' ')";

class Tmux {
 public:
  // Its scripts in a folder of its own: tests run side by side.
  Tmux() : socket_("qvmod_test_" + std::to_string(getpid())), dir_(::testing::TempDir() + socket_) {
    std::filesystem::create_directories(dir_);
  }
  ~Tmux() {
    Run("kill-server 2>/dev/null");
    std::filesystem::remove_all(dir_);
  }

  std::string Run(const std::string& args) { return Shell("tmux -L " + socket_ + " " + args); }

  // A terminal (100 x 30 unless told) with no status line, running command in the build folder.
  void Start(const std::string& command, int cols = 100, int rows = 30) {
    // The shell stays for the checks after qvmod, as an interactive one would at Ctrl-C.
    Script("run.sh", "trap : INT\n" + command + "\necho EXIT=$?\nsleep 120\n");
    Script("modes.sh", std::string(kTerminalModes) + "\n");
    Run("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
        " -s t 'sh " + dir_ + "/run.sh'");
    Run("set -g status off");
  }
  // A script that runs in the build folder with SDL's silent sound device, in a terminal
  // that says it keeps 24-bit colours (tmux does, and does not answer the colour query).
  void Script(const std::string& name, const std::string& body) {
    FILE* f = std::fopen((dir_ + "/" + name).c_str(), "w");
    ASSERT_TRUE(f);
    std::fprintf(f,
                 "cd '%s'\nexport SDL_AUDIODRIVER=dummy COLORTERM=truecolor\nexport "
                 "PULSE_SERVER=unix:/nonexistent/pulse/native\n%s",
                 QVMOD_BUILD_DIR, body.c_str());
    std::fclose(f);
  }
  const std::string& Dir() const { return dir_; }
  void Keys(const std::string& keys) { Run("send-keys -t t " + keys); }
  std::string Screen() { return Run("capture-pane -p -J -t t"); }
  std::string ScreenWithColours() { return Run("capture-pane -p -e -t t"); }
  std::string Format(const std::string& f) { return Run("display -p -t t '" + f + "'"); }

  // Waits up to timeout for the screen to satisfy ok.
  bool WaitFor(const std::function<bool(const std::string&)>& ok,
               std::chrono::milliseconds timeout = 10s) {
    auto give_up = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < give_up) {
      if (ok(Screen())) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  bool WaitForText(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; },
                   timeout);
  }

 private:
  std::string socket_;
  std::string dir_;
};

int Field(const std::string& screen, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(screen, m, std::regex(name + ": *([0-9]+)"))) return -1;
  return std::stoi(m[1]);
}

std::string Row(const std::string& screen, int row) {
  size_t at = 0;
  for (int r = 0; r < row && at != std::string::npos; ++r) at = screen.find('\n', at) + 1;
  return screen.substr(at, screen.find('\n', at) - at);
}

constexpr const char* kRed24 = "48;2;170;0;0";
constexpr const char* kRed256 = "48;5;124";

// White on red, the colour of a channel that is on, as the terminal received it.
bool HeaderOn(const std::string& coloured, int channel, const char* red = kRed24) {
  std::string text = "Channel " + std::to_string(channel);
  size_t at = coloured.find(text);
  size_t sgr = coloured.rfind("\x1b[", at);
  return at != std::string::npos && coloured.substr(sgr, at - sgr).find(red) != std::string::npos;
}

TEST(Terminal, PlaysTheDemoWithItsViewsAndKeys) {
  if (!HaveTmux()) GTEST_SKIP() << "skipped: no tmux";
  Tmux tmux;
  tmux.Start("./qvmod DEMO.MOD");
  ASSERT_TRUE(tmux.WaitForText("Channel 1")) << tmux.Screen();
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "1\n");
  // The banner cycles on the status line.
  EXPECT_TRUE(tmux.WaitForText("Big...", 15s)) << tmux.Screen();

  // Enter: oscilloscope, spectrum (half blocks in 24-bit colour), then text again.
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("\u2580")) << tmux.Screen();
  EXPECT_NE(tmux.ScreenWithColours().find("48;2;"), std::string::npos);
  std::this_thread::sleep_for(300ms);
  std::string scope = tmux.ScreenWithColours();
  tmux.Keys("Enter");
  // The spectrum's palette is its own: no cell of its top row has the scope's colours.
  EXPECT_TRUE(tmux.WaitFor(
      [&](const std::string&) { return Row(tmux.ScreenWithColours(), 0) != Row(scope, 0); }));
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Channel 1")) << tmux.Screen();

  // One tap of Page Down moves one song position on, to the top of its pattern.
  std::string before = tmux.Screen();
  int script = Field(before, "Script");
  ASSERT_GE(script, 0) << before;
  tmux.Keys("NPage");
  ASSERT_TRUE(tmux.WaitFor([&](const std::string& s) { return Field(s, "Script") != script; }, 2s));
  std::this_thread::sleep_for(300ms);
  std::string after = tmux.Screen();
  EXPECT_EQ(Field(after, "Script"), script + 1) << after;
  EXPECT_LT(Field(after, "Line"), 8) << after;

  // A held key, which the terminal repeats, keeps acting: Down runs ahead of the song,
  // then Up brings the row back.
  int line = Field(tmux.Screen(), "Line");
  for (int i = 0; i < 30; ++i) {
    tmux.Keys("Down");
    std::this_thread::sleep_for(30ms);
  }
  int down = Field(tmux.Screen(), "Line");
  EXPECT_GE(down, line + 15) << tmux.Screen();
  for (int i = 0; i < 30; ++i) {
    tmux.Keys("Up");
    std::this_thread::sleep_for(30ms);
  }
  EXPECT_LT(Field(tmux.Screen(), "Line"), down) << tmux.Screen();

  // 1 switches channel 1 off and on: its header's colour follows.
  EXPECT_TRUE(HeaderOn(tmux.ScreenWithColours(), 1));
  tmux.Keys("1");
  EXPECT_TRUE(
      tmux.WaitFor([&](const std::string&) { return !HeaderOn(tmux.ScreenWithColours(), 1); }, 2s));
  tmux.Keys("1");
  EXPECT_TRUE(
      tmux.WaitFor([&](const std::string&) { return HeaderOn(tmux.ScreenWithColours(), 1); }, 2s));
  EXPECT_TRUE(HeaderOn(tmux.ScreenWithColours(), 2));

  // Esc ends it, and the terminal is as it was.
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag}"), "0 1\n");
}

// 80 x 24, the usual size: the screen less its status line, whose banner is in the title;
// without a sound device the title says so too, and so does a line after the end.
TEST(Terminal, AtEightyByTwentyFourTheStatusLineIsTheTitle) {
  if (!HaveTmux()) GTEST_SKIP() << "skipped: no tmux";
  Tmux tmux;
  tmux.Start("SDL_AUDIODRIVER=none ./qvmod DEMO.MOD", 80, 24);
  ASSERT_TRUE(tmux.WaitForText("Channel 1")) << tmux.Screen();
  EXPECT_NE(Row(tmux.Screen(), 0).find("Script:"), std::string::npos) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitFor(
      [&](const std::string&) {
        return tmux.Format("#{pane_title}").find("Big...") != std::string::npos;
      },
      15s))
      << tmux.Format("#{pane_title}");
  EXPECT_NE(tmux.Format("#{pane_title}").find("no sound device"), std::string::npos)
      << tmux.Format("#{pane_title}");
  EXPECT_EQ(tmux.Screen().find("Big..."), std::string::npos) << tmux.Screen();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("EXIT=0")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("qvmod: no sound device"), std::string::npos) << tmux.Screen();
}

// At 200 x 60 the screen is in the middle; Space pauses with the title saying so; in a
// list n goes on, so two n end two songs that would loop for ever.
TEST(Terminal, LargeCentredPausedAndStepped) {
  if (!HaveTmux()) GTEST_SKIP() << "skipped: no tmux";
  Tmux tmux;
  tmux.Start("SDL_AUDIODRIVER=none ./qvmod DEMO.MOD DEMO.MOD", 200, 60);
  ASSERT_TRUE(tmux.WaitForText("Channel 1")) << tmux.Screen();
  std::string top = Row(tmux.Screen(), 17);
  EXPECT_EQ(top.find_first_not_of(' '), 60u) << tmux.Screen();
  EXPECT_NE(top.find("Script:"), std::string::npos) << tmux.Screen();
  tmux.Keys("Space");
  EXPECT_TRUE(tmux.WaitFor(
      [&](const std::string&) {
        return tmux.Format("#{pane_title}").find("(paused)") != std::string::npos;
      },
      5s))
      << tmux.Format("#{pane_title}");
  tmux.Keys("Space");
  EXPECT_TRUE(tmux.WaitFor(
      [&](const std::string&) {
        return tmux.Format("#{pane_title}").find("(paused)") == std::string::npos;
      },
      5s))
      << tmux.Format("#{pane_title}");
  tmux.Keys("n");
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(tmux.WaitForText("Channel 1")) << tmux.Screen();
  tmux.Keys("n");
  EXPECT_TRUE(tmux.WaitForText("EXIT=0")) << tmux.Screen();
}

// Smaller: the text screen gets a notice that fits, and the VGA views are drawn scaled.
TEST(Terminal, SmallerGetsAFittingNoticeAndTheVgaViews) {
  if (!HaveTmux()) GTEST_SKIP() << "skipped: no tmux";
  Tmux tmux;
  tmux.Start("./qvmod DEMO.MOD");
  ASSERT_TRUE(tmux.WaitForText("Channel 1")) << tmux.Screen();
  tmux.Run("resize-window -t t -x 60 -y 20");
  ASSERT_TRUE(tmux.WaitForText("this one is 60 x 20")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("Please enlarge it."), std::string::npos) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("\u2580")) << tmux.Screen();  // the oscilloscope in half blocks
  tmux.Keys("Enter");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("this one is 60 x 20")) << tmux.Screen();
  tmux.Run("resize-window -t t -x 100 -y 30");
  EXPECT_TRUE(tmux.WaitForText("Channel 1")) << tmux.Screen();
  tmux.Keys("Escape");
  EXPECT_TRUE(tmux.WaitForText("EXIT=0")) << tmux.Screen();
}

struct ColourCase {
  const char* name;
  const char* environment;  // before the command
  const char* red;          // a channel's header, as the terminal received it
  const char* never;        // in no colour the terminal received
};

class TerminalColours : public ::testing::TestWithParam<ColourCase> {};

// Text and mode 13h alike: 24-bit colours where the terminal says it keeps them, the
// xterm palette's otherwise.
TEST_P(TerminalColours, FollowWhatTheTerminalKeeps) {
  if (!HaveTmux()) GTEST_SKIP() << "skipped: no tmux";
  Tmux tmux;
  tmux.Start(std::string(GetParam().environment) + " ./qvmod DEMO.MOD");
  ASSERT_TRUE(tmux.WaitForText("Channel 1")) << tmux.Screen();
  EXPECT_TRUE(HeaderOn(tmux.ScreenWithColours(), 1, GetParam().red)) << tmux.ScreenWithColours();
  EXPECT_EQ(tmux.ScreenWithColours().find(GetParam().never), std::string::npos);
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("\u2580")) << tmux.Screen();
  std::this_thread::sleep_for(300ms);
  std::string scope = tmux.ScreenWithColours();
  EXPECT_EQ(scope.find(GetParam().never), std::string::npos);
  EXPECT_NE(scope.find(std::string(GetParam().red).substr(0, 5)), std::string::npos);
  tmux.Keys("Escape");
  EXPECT_TRUE(tmux.WaitForText("EXIT=0")) << tmux.Screen();
}

INSTANTIATE_TEST_SUITE_P(Depths, TerminalColours,
                         ::testing::Values(ColourCase{"Direct", "", kRed24, "8;5;"},
                                           ColourCase{"Xterm256",
                                                      "env -u COLORTERM TERM=xterm-256color",
                                                      kRed256, "8;2;"}),
                         [](const auto& info) { return info.param.name; });

struct WayOut {
  const char* name;
  const char* how;       // a key for send-keys, or a signal for kill
  const char* expected;  // on the screen afterwards
  bool aborted;          // the user break's "Execution aborted." on the final screen
};

class TerminalRestored : public ::testing::TestWithParam<WayOut> {};

TEST_P(TerminalRestored, OnEveryWayOut) {
  if (!HaveTmux()) GTEST_SKIP() << "skipped: no tmux";
  Tmux tmux;
  // No core file of the signals that dump one; the status is the same. The pane's size may
  // change as tmux settles; every mode and control character of stty -a must be as before.
  const std::string modes = "stty -g";
  tmux.Start("ulimit -c 0\n" + modes + " > " + tmux.Dir() +
             "/before\n./qvmod DEMO.MOD\necho QVMOD=$?\nsh " + tmux.Dir() + "/modes.sh\n" + modes +
             " | cmp -s - " + tmux.Dir() + "/before && echo STTY-AS-BEFORE");
  ASSERT_TRUE(tmux.WaitForText("Channel 1")) << tmux.Screen();
  std::string how = GetParam().how;
  if (how.rfind("SIG", 0) == 0) {
    Shell("pkill -" + how.substr(3) + " -x qvmod -P $(tmux -L qvmod_test_" +
          std::to_string(getpid()) + " display -p -t t '#{pane_pid}')");
  } else {
    tmux.Keys(how);
  }
  ASSERT_TRUE(tmux.WaitForText(GetParam().expected)) << tmux.Screen();
  // Written where the cursor was, so it may wrap onto the next row.
  EXPECT_EQ(tmux.Screen().find("aborted.") != std::string::npos, GetParam().aborted)
      << tmux.Screen();
  EXPECT_TRUE(tmux.WaitForText("icanon echo")) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitForText("STTY-AS-BEFORE")) << tmux.Screen();
  EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag}"), "0 1\n");
}

INSTANTIATE_TEST_SUITE_P(WaysOut, TerminalRestored,
                         ::testing::Values(WayOut{"CtrlC", "C-c", "QVMOD=255", true},
                                           WayOut{"AltX", "M-x", "QVMOD=0", false},
                                           WayOut{"Term", "SIGTERM", "QVMOD=255", true},
                                           WayOut{"Hangup", "SIGHUP", "QVMOD=255", true},
                                           WayOut{"Crash", "SIGSEGV", "QVMOD=139", false},
                                           WayOut{"Quit", "SIGQUIT", "QVMOD=131", false},
                                           WayOut{"Abort", "SIGABRT", "QVMOD=134", false},
                                           WayOut{"User1", "SIGUSR1", "QVMOD=138", false},
                                           WayOut{"User2", "SIGUSR2", "QVMOD=140", false},
                                           WayOut{"VirtualAlarm", "SIGVTALRM", "QVMOD=154", false},
                                           WayOut{"Alarm", "SIGALRM", "QVMOD=142", false},
                                           WayOut{"CpuLimit", "SIGXCPU", "QVMOD=152", false}),
                         [](const auto& info) { return info.param.name; });

// Memory or threads running out while the song plays: the terminal as it was, a last line
// that says so and exit code 1 (at one of a few limits: where it runs out varies).
TEST(Terminal, MemoryRunningOutGivesTheTerminalBackWithExitCode1) {
  if (!HaveTmux()) GTEST_SKIP() << "skipped: no tmux";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "skipped: the sanitizers need address space of their own";
#endif
  Tmux tmux;
  const std::string before = tmux.Dir() + "/before", err = tmux.Dir() + "/err";
  tmux.Start("ulimit -c 0\nstty -g > " + before + "\nfor kb in 44000 36000 28000 20000; do\n" +
             "  (ulimit -v $kb; ./qvmod --time-limit 2 DEMO.MOD 2> " + err + "); code=$?\n" +
             "  [ $code = 1 ] && break\ndone\necho QVMOD=$code LAST=$(tail -n 1 " + err +
             " | grep -c -e '^qvmod: out of memory$' -e '^qvmod: cannot go on: ')\nsh " +
             tmux.Dir() + "/modes.sh\nstty -g | cmp -s - " + before + " && echo STTY-AS-BEFORE");
  ASSERT_TRUE(tmux.WaitForText("QVMOD=", 20s)) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitForText("QVMOD=1 LAST=1")) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitForText("icanon echo")) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitForText("STTY-AS-BEFORE")) << tmux.Screen();
  EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag}"), "0 1\n");
}

TEST(Terminal, SuspendGivesTheTerminalBackAndResumeTakesItAgain) {
  if (!HaveTmux()) GTEST_SKIP() << "skipped: no tmux";
  Tmux tmux;
  // An interactive shell, so that job control can stop and continue qvmod.
  tmux.Script("modes.sh", std::string(kTerminalModes) + "\n");
  tmux.Script("shell.sh", "PS1='$ ' exec bash --norc -i\n");
  tmux.Run("-f /dev/null new-session -d -x 100 -y 30 -s t 'sh " + tmux.Dir() + "/shell.sh'");
  tmux.Run("set -g status off");
  tmux.Keys("'./qvmod DEMO.MOD' Enter");
  ASSERT_TRUE(tmux.WaitForText("Channel 1")) << tmux.Screen();
  tmux.Keys("C-z");
  ASSERT_TRUE(tmux.WaitForText("Stopped")) << tmux.Screen();
  EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag}"), "0 1\n");
  tmux.Keys("'sh " + tmux.Dir() + "/modes.sh' Enter");
  EXPECT_TRUE(tmux.WaitForText("icanon echo")) << tmux.Screen();
  tmux.Keys("fg Enter");
  ASSERT_TRUE(tmux.WaitForText("Channel 1")) << tmux.Screen();
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "1\n");
  tmux.Keys("Escape");
  // Typed at once, the next word would make Esc an Alt key.
  ASSERT_TRUE(
      tmux.WaitFor([&](const std::string&) { return tmux.Format("#{alternate_on}") == "0\n"; }));
  tmux.Keys("'echo EXIT=$?' Enter");
  EXPECT_TRUE(tmux.WaitForText("EXIT=0")) << tmux.Screen();
}

}  // namespace
