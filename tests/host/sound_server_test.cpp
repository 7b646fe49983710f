// The qvmod executable against a sound server of its own that goes, comes back, or stops
// answering: the run keeps real time, and start-up never hangs.
#if QVMOD_HAVE_PULSE
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/private_pulse.h"
#include "support/shell.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::PrivatePulse;

struct Ran {
  int status = -1;  // as a shell reports it; -1: killed at the limit
  std::string err;
  double seconds = 0;
};

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// qvmod with words, without a terminal or a display; `during` is called with its pid as
// it starts. Killed after limit seconds.
Ran RunQvmod(std::vector<std::string> words, const std::function<void(pid_t)>& during,
             double limit) {
  std::string err_path =
      ::testing::TempDir() + "/qvmod_sound_server_" + std::to_string(getpid()) + ".err";
  std::string exe = std::string(QVMOD_BUILD_DIR) + "/qvmod";
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::vector<char*> argv{exe.data()};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  if (during) during(pid);
  Ran r;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() - start > std::chrono::duration<double>(limit)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      status = -1;
      break;
    }
    Sleep(0.02);
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (status != -1) r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(err_path);
  r.err.assign(std::istreambuf_iterator<char>(in), {});
  std::remove(err_path.c_str());
  return r;
}

// Whether the server's null sink plays anything but silence during the next second.
bool SinkPlaysSound() {
  std::string bytes = testsupport::Shell(
      "timeout 1 parec -d null.monitor --raw --format=s16le --channels=2 --rate=48000 2>/dev/null "
      "| od -An -v -td2");
  return bytes.find_first_of("123456789") != std::string::npos;
}

using SoundServer = PrivatePulse;

// Killed two seconds into the song and started again 2.5 s later: the run keeps real time
// throughout (its time limit comes on time), says so, and plays on the new server.
TEST_F(SoundServer, GoneWhileASongPlaysAndBackAgain) {
  bool heard_after = false;
  Ran r = RunQvmod(
      {"--time-limit", "9", QVMOD_BUILD_DIR "/DEMO.MOD"},
      [&](pid_t) {
        Sleep(2);
        KillServer();
        Sleep(2.5);
        ASSERT_NO_FATAL_FAILURE(StartServer());
        Sleep(2.5);  // the next attempt, and the stream started
        heard_after = SinkPlaysSound();
      },
      20);
  EXPECT_EQ(r.status, 255) << "the time limit's user break: " << r.err;
  // Start-up and the end take some 1.7 s of their own.
  EXPECT_GT(r.seconds, 9.0) << "paced by real time while the server was gone";
  EXPECT_LT(r.seconds, 14) << "paced by real time while the server was gone";
  size_t gone =
      r.err.find("qvmod: the sound server is gone; playing silently, trying again every 2 s\n");
  size_t back = r.err.find("qvmod: the sound server is back\n");
  EXPECT_NE(gone, std::string::npos) << r.err;
  EXPECT_NE(back, std::string::npos) << r.err;
  EXPECT_LT(gone, back) << r.err;
  EXPECT_TRUE(heard_after) << "the new server plays the song";
}

// A stopped server takes connections and never answers: each device is given up on after
// 2 s, and the run falls back as for no server at all.
TEST_F(SoundServer, ThatDoesNotAnswerIsGivenUpOnAfterTwoSeconds) {
  kill(server_, SIGSTOP);
  const struct {
    const char* audio;
    const char* sdl_driver;
    const char* line;  // null: none
  } cases[] = {
      {"--audio=pulse", "dummy",
       "qvmod: no sound device (PulseAudio: the server does not answer); playing silently\n"},
      // SDL2's own PulseAudio driver waits for the same server.
      {"--audio=sdl", "pulseaudio",
       "qvmod: no sound device (SDL2: no answer within 2 s); playing silently\n"},
      {"--audio=", "dummy", nullptr},  // PulseAudio, then SDL2's dummy device
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.audio) + " " + c.sdl_driver);
    setenv("SDL_AUDIODRIVER", c.sdl_driver, 1);
    std::vector<std::string> words{"--no-gus", "--time-limit=1"};
    if (std::string(c.audio) != "--audio=") words.push_back(c.audio);
    Ran r = RunQvmod(words, nullptr, 10);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.line ? c.line : "");
    EXPECT_LT(r.seconds, 4.5);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// While a device is being opened, the signals and a closed terminal end the run at once,
// as the user break, and no fallback is tried.
TEST_F(SoundServer, SignalsEndAStartUpThatWaitsForIt) {
  kill(server_, SIGSTOP);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    Ran r = RunQvmod(
        {"--no-gus", "--time-limit=30"},
        [sig](pid_t pid) {
          Sleep(0.5);
          kill(pid, sig);
        },
        10);
    EXPECT_EQ(r.status, 255) << r.err;
    EXPECT_LT(r.seconds, 2.0) << "before the device's 2 s were up";
    EXPECT_EQ(r.err.find("no sound device"), std::string::npos) << r.err;
  }
}

TEST_F(SoundServer, AClosedTerminalEndsAStartUpThatWaitsForIt) {
  kill(server_, SIGSTOP);
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave = ptsname(master);
  std::string exe = std::string(QVMOD_BUILD_DIR) + "/qvmod";
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    close(master);  // the test's close alone hangs the terminal up
    setsid();
    int fd = open(slave.c_str(), O_RDWR);  // the controlling terminal
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    execl(exe.c_str(), exe.c_str(), "--no-gus", "--time-limit=30", nullptr);
    _exit(127);
  }
  Sleep(0.5);
  close(master);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0 && Clock::now() - start < std::chrono::seconds(10))
    Sleep(0.02);
  if (Clock::now() - start >= std::chrono::seconds(10)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "still running with its terminal closed";
  }
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 2.0)
      << "before the device's 2 s were up";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
}

}  // namespace
#endif
