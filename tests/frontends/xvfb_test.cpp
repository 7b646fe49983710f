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

namespace {

using namespace std::chrono_literals;

using testsupport::Shell;

pid_t Spawn(const std::vector<std::string>& args, const std::string& display) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);  // SDL2's silent device
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

TEST(Window, TakesKeysOnAnXServer) {
  if (Shell("command -v Xvfb") == "" || Shell("command -v xdotool") == "") {
    GTEST_SKIP() << "skipped: no Xvfb or xdotool";
  }
  std::string display = ":" + std::to_string(50 + getpid() % 200);
  pid_t x = Spawn({"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, display);
  std::string xdo = "DISPLAY=" + display + " xdotool ";
  std::string window;
  for (int i = 0; i < 50 && window.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    if (Shell(xdo + "getmouselocation 2>/dev/null") != "") window = "up";
  }
  ASSERT_FALSE(window.empty()) << "Xvfb did not start";

  std::string dump = ::testing::TempDir() + "/window_dump.txt";
  std::string exe = std::string(QVMOD_BUILD_DIR) + "/qvmod";
  pid_t qvmod = Spawn({exe, "--window", "--dump", dump, std::string(QVMOD_BUILD_DIR) + "/DEMO.MOD"}, display);
  window = Shell(xdo + "search --sync --name '^qvmod$' | head -1");
  ASSERT_FALSE(window.empty());
  window.pop_back();
  // With no window manager the window takes the focus once it is mapped.
  for (int i = 0; i < 50 && Shell(xdo + "getwindowfocus") != window + "\n"; ++i) {
    Shell(xdo + "windowfocus " + window + " 2>/dev/null");
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(Shell(xdo + "getwindowfocus"), window + "\n");
  std::this_thread::sleep_for(1500ms);  // the start-up log, then the text view
  Shell(xdo + "key Next");
  std::this_thread::sleep_for(300ms);
  Shell(xdo + "key 1");
  std::this_thread::sleep_for(300ms);
  kill(qvmod, SIGTERM);
  int status = 0;
  waitpid(qvmod, &status, 0);
  kill(x, SIGTERM);
  waitpid(x, nullptr, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);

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

}  // namespace
