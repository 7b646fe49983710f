// A terminal that stops reading (a stalled link, a paused pane): the run goes on in real
// time, dropping frames; once the terminal reads again it gets what it was sent, and then
// only what changed since.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

TEST(StalledTerminal, PlaybackGoesOnAndTheScreenIsBroughtUpToDateWhenItReadsAgain) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave = ptsname(master);
  std::string exe = std::string(QVMOD_BUILD_DIR) + "/qvmod";
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int fd = open(slave.c_str(), O_RDWR);
    dup2(fd, 0);
    dup2(fd, 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execl(exe.c_str(), exe.c_str(), "--time-limit", "13", "--wav", "/dev/null",
          QVMOD_BUILD_DIR "/DEMO.MOD", nullptr);
    _exit(127);
  }
  // Longer than the watchdog's five seconds after the terminal's buffer has filled.
  std::this_thread::sleep_for(std::chrono::seconds(12));
  std::string after;
  int status = 0;
  bool ended = false;
  while (!ended) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 200) > 0) {
      char buf[65536];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      after.append(buf, size_t(n));
    } else {
      ended = waitpid(pid, &status, WNOHANG) == pid;
    }
  }
  if (!ended) waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255) << "the time limit's user break, not the watchdog";
  EXPECT_NE(after.find("Channel 1"), std::string::npos) << "the screen was never drawn";
  size_t clears = 0;
  for (size_t at = after.find("\x1b[2J"); at != std::string::npos;
       at = after.find("\x1b[2J", at + 1))
    ++clears;
  EXPECT_EQ(clears, 1u) << "drawn whole again after the stall";
}

}  // namespace
