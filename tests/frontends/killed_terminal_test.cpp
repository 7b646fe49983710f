// A run killed with SIGKILL cannot give its terminal back, but must not leave it so that a
// shell reading it takes end of file and exits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

TEST(KilledTerminal, AShellCanStillReadTheTerminalAfterSigkill) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // The shell's own descriptor: qvmod shares it, and what it leaves on it the shell meets.
  int shell = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(shell, 0);
  std::string exe = std::string(QVMOD_BUILD_DIR) + "/qvmod";
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(shell, TIOCSCTTY, 0);
    dup2(shell, 0);
    dup2(shell, 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execl(exe.c_str(), exe.c_str(), "--time-limit", "30", "--wav", "/dev/null",
          QVMOD_BUILD_DIR "/DEMO.MOD", nullptr);
    _exit(127);
  }
  // Killed once the song's screen is drawn: the terminal is in qvmod's hands by then.
  std::string seen;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (seen.find("Channel 1") == std::string::npos &&
         std::chrono::steady_clock::now() < give_up) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[65536];
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) seen.append(buf, size_t(n));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_NE(seen.find("Channel 1"), std::string::npos) << "the screen was never drawn";

  termios left{};
  ASSERT_EQ(tcgetattr(shell, &left), 0);
  EXPECT_EQ(left.c_lflag & ICANON, 0u) << "raw, as a killed run leaves it";
  EXPECT_EQ(left.c_cc[VMIN], 1) << "a read that waits for a byte, not end of file at once";
  EXPECT_EQ(fcntl(shell, F_GETFL) & O_NONBLOCK, 0) << "the shell's descriptor still blocks";
  // What a shell does next: its read waits for the line typed. What qvmod wrote is out of
  // the way first.
  for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 200) > 0;) {
    char buf[65536];
    if (read(master, buf, sizeof buf) <= 0) break;
  }
  pid_t sh = fork();
  if (sh == 0) {
    dup2(shell, 0);
    dup2(shell, 1);
    execl("/bin/sh", "sh", "-c", "read line; echo \"read:$line.\"", nullptr);
    _exit(127);
  }
  usleep(300000);
  ASSERT_EQ(write(master, "hi\n", 3), 3);
  std::string said;
  give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  auto answered = [&said] {
    size_t at = said.find("read:");
    return at != std::string::npos && said.find('.', at) != std::string::npos;
  };
  while (!answered() && std::chrono::steady_clock::now() < give_up) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) said.append(buf, size_t(n));
  }
  waitpid(sh, nullptr, 0);
  EXPECT_NE(said.find("read:hi."), std::string::npos) << said;
  close(shell);
  close(master);
}

}  // namespace
