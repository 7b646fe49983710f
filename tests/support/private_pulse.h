// A PulseAudio server of the test's own, with a null sink as its only device, reached
// through PULSE_SERVER: it can be killed, stopped, resumed and started again.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/shell.h"

namespace testsupport {

class PrivatePulse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v pulseaudio").empty()) GTEST_SKIP() << "skipped: no pulseaudio";
    char tmpl[] = "/tmp/qvmod-pulse-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    socket_ = dir_ + "/native";
    // A fatal assertion inside StartServer only returns from that function; the wrapper makes
    // SetUp stop as well.
    ASSERT_NO_FATAL_FAILURE(StartServer());
    setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PULSE_SERVER");
    // The value is -1 when no server runs, and kill with -1 would signal every process the user
    // may reach.
    if (server_ > 0) {
      // A stopped server acts on SIGTERM only once it is resumed; without this the waitpid below
      // would hang.
      kill(server_, SIGCONT);
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  void StartServer() {
    // A killed server leaves its socket file behind, and the wait below would take it for the new
    // server's.
    std::filesystem::remove(socket_);
    server_ = fork();
    if (server_ == 0) {
      setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      setenv("HOME", dir_.c_str(), 1);
      std::string protocol = "module-native-protocol-unix socket=" + socket_;
      execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
             "--use-pid-file=no", "--log-target=file:/dev/null", "-L", protocol.c_str(), "-L",
             "module-null-sink", nullptr);
      // Reached only if execlp fails; _exit ends the child without running the test program's exit
      // handlers.
      _exit(127);
    }
    // Waits at most 100 * 50 ms, five seconds, for the socket to appear.
    for (int i = 0; i < 100 && !std::filesystem::exists(socket_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::filesystem::exists(socket_)) << "the server did not start";
  }
  void KillServer() {
    kill(server_, SIGKILL);
    waitpid(server_, nullptr, 0);
    // Tells TearDown that this process is already reaped.
    server_ = -1;
  }

  std::string dir_, socket_;
  pid_t server_ = -1;
};

}  // namespace testsupport
