// qvmod --window on a real X server (Xvfb), driven by xdotool key presses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/shell.h"
#include "x_close.h"

namespace {

using namespace std::chrono_literals;

using testsupport::Shell;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs args with DISPLAY set, standard output and error going to files (or nowhere).
pid_t Spawn(const std::vector<std::string>& args, const std::string& display,
            const std::string& out = "/dev/null", const std::string& err = "") {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);  // SDL2's silent device
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    freopen(out.c_str(), "w", stdout);
    if (!err.empty()) freopen(err.c_str(), "w", stderr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int ExitCode(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#if QVMOD_HAVE_SDL
constexpr bool kHaveWindow = true;
#else
constexpr bool kHaveWindow = false;
#endif

const std::string kQvmod = std::string(QVMOD_BUILD_DIR) + "/qvmod";
const std::string kDemo = std::string(QVMOD_BUILD_DIR) + "/DEMO.MOD";

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kHaveWindow) GTEST_SKIP() << "skipped: this build has no window";
    if (Shell("command -v Xvfb") == "" || Shell("command -v xdotool") == "") {
      GTEST_SKIP() << "skipped: no Xvfb or xdotool";
    }
    // Xvfb takes a free display number and says which once it takes connections: other
    // tests, and other X servers, may be running beside this one.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    xvfb_ = Spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp"},
                  "");
    close(ready[1]);
    std::string number;
    for (char c; read(ready[0], &c, 1) == 1 && c != '\n';) number += c;
    close(ready[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
    xdo_ = "DISPLAY=" + display_ + " xdotool ";
  }
  void TearDown() override {
    if (xvfb_ <= 0) return;
    kill(xvfb_, SIGTERM);
    waitpid(xvfb_, nullptr, 0);
  }

  // The window of a qvmod just started, once it has the focus; empty when it never shows.
  std::string FocusedWindow() {
    std::string window = Shell(xdo_ + "search --sync --name '^qvmod$' | head -1");
    if (window.empty()) return window;
    window.pop_back();
    // With no window manager the window takes the focus once it is mapped.
    for (int i = 0; i < 50 && Shell(xdo_ + "getwindowfocus") != window + "\n"; ++i) {
      Shell(xdo_ + "windowfocus " + window + " 2>/dev/null");
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(Shell(xdo_ + "getwindowfocus"), window + "\n");
    return window;
  }

  std::string display_, xdo_;
  pid_t xvfb_ = -1;
};

TEST_F(Window, TakesKeysOnAnXServer) {
  std::string dump = ::testing::TempDir() + "/window_dump.txt";
  pid_t qvmod = Spawn({kQvmod, "--window", "--dump", dump, kDemo}, display_);
  ASSERT_FALSE(FocusedWindow().empty());
  std::this_thread::sleep_for(1500ms);  // the start-up log, then the text view
  Shell(xdo_ + "key Next");
  std::this_thread::sleep_for(300ms);
  Shell(xdo_ + "key 1");
  std::this_thread::sleep_for(300ms);
  kill(qvmod, SIGTERM);
  EXPECT_EQ(ExitCode(qvmod), 255);

  // The dump: a header line, then per row its text and its attributes in hex.
  std::ifstream in(dump);
  std::string header, row1, attrs1, row2, attrs2, row3, attrs3;
  std::getline(in, header);
  std::getline(in, row1);
  std::getline(in, attrs1);
  std::getline(in, row2);
  std::getline(in, attrs2);
  std::getline(in, row3);
  std::getline(in, attrs3);
  EXPECT_NE(row1.find("Script:  1 /"), std::string::npos) << row1;  // Page Down acted once
  EXPECT_NE(row3.find("Channel 1"), std::string::npos) << row3;
  EXPECT_EQ(attrs3.substr(2 * 10, 2), "07") << attrs3;  // switched off by 1
  EXPECT_EQ(attrs3.substr(2 * 28, 2), "4F") << attrs3;  // channel 2 still on
}

// Space pauses and resumes in the window too, never reaching the PC; the title says so.
TEST_F(Window, SpacePausesAndTheTitleSaysSo) {
  pid_t qvmod = Spawn({kQvmod, "--window", kDemo}, display_);
  std::string window = FocusedWindow();
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(1000ms);
  Shell(xdo_ + "key space");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Shell(xdo_ + "getwindowname " + window), "qvmod (paused)\n");
  Shell(xdo_ + "key space");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Shell(xdo_ + "getwindowname " + window), "qvmod\n");
  kill(qvmod, SIGTERM);
  EXPECT_EQ(ExitCode(qvmod), 255);
}

// Closing the window is the user break, ended cleanly: no transcript with the break's
// report written over the screen, one line on standard error.
TEST_F(Window, ClosedByTheUserEndsWithOneLineAndExitCode255) {
  std::string out = ::testing::TempDir() + "/window_out.txt",
              err = ::testing::TempDir() + "/window_err.txt";
  pid_t qvmod = Spawn({kQvmod, "--window", kDemo}, display_, out, err);
  std::string window = FocusedWindow();
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(1500ms);
  if (!testsupport::AskWindowToClose(display_, std::stoul(window))) {
    kill(qvmod, SIGKILL);
    ExitCode(qvmod);
    GTEST_SKIP() << "skipped: this build of the tests has no Xlib";
  }
  EXPECT_EQ(ExitCode(qvmod), 255);
  EXPECT_EQ(ReadAll(out), "");
  EXPECT_EQ(ReadAll(err), "qvmod: the window was closed\n");
}

// The X server going away under the window is the window closed: one line, exit code
// 255, and the recording finished with the sound played until then.
TEST_F(Window, AnXServerThatGoesAwayIsTheWindowClosed) {
  if (Shell("command -v flac") == "")
    GTEST_SKIP() << "skipped: no flac to check the recording with";
  std::string out = ::testing::TempDir() + "/window_gone_out.txt",
              err = ::testing::TempDir() + "/window_gone_err.txt";
  std::string flac = ::testing::TempDir() + "/window_gone.flac";
  pid_t qvmod = Spawn({kQvmod, "--window", "--flac", flac, kDemo}, display_, out, err);
  ASSERT_FALSE(FocusedWindow().empty());
  std::this_thread::sleep_for(2s);
  kill(xvfb_, SIGKILL);
  waitpid(xvfb_, nullptr, 0);
  xvfb_ = -1;
  EXPECT_EQ(ExitCode(qvmod), 255);
  EXPECT_EQ(ReadAll(out), "");
  EXPECT_EQ(ReadAll(err), "qvmod: the window's display went away\n");
  EXPECT_EQ(Shell("flac -s -t '" + flac + "' && echo ok"), "ok\n");
  double seconds = std::stod(Shell("metaflac --show-total-samples '" + flac + "'")) / 44100;
  EXPECT_GT(seconds, 1.0);  // of the 2 s played, less the PC's start
}

// No display: one line and the exit code of a refused command line, not a window that
// nobody sees (SDL's offscreen driver) with the song playing on.
TEST(WindowWithoutDisplay, RefusedAtOnceWithOneLine) {
  if (!kHaveWindow) GTEST_SKIP() << "skipped: this build has no window";
  std::string out = ::testing::TempDir() + "/nodisplay_out.txt",
              err = ::testing::TempDir() + "/nodisplay_err.txt";
  std::string code =
      Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 " + kQvmod +
            " --window " + kDemo + " >" + out + " 2>" + err + " </dev/null; echo $?");
  EXPECT_EQ(code, "2\n");
  EXPECT_EQ(ReadAll(out), "");
  EXPECT_EQ(ReadAll(err),
            "qvmod: --window: no window opens: there is no display (DISPLAY is not set)\n");
}

}  // namespace
