// The qvmod executable as the user runs it: its standard output, standard error and exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "host/user_break_signals.h"
#include "host/headless_run.h"
#include "platform/clock.h"

namespace host {
namespace {

struct Process {
  int exit_code = -1;
  std::string out, err;
};

std::string Drain(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  close(fd);
  return text;
}

Process RunQvmod(std::vector<std::string> args) {
  std::string exe = std::string(QVMOD_BUILD_DIR) + "/qvmod";
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv{exe.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Process p;
  p.err = Drain(err[0]);  // small enough never to fill a pipe while out waits
  p.out = Drain(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  p.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return p;
}

TEST(QvmodBinary, HeadlessStartUpScreenOnStandardOutput) {
  Process p = RunQvmod({"--headless", "--no-gus"});
  EXPECT_EQ(p.exit_code, 0);
  EXPECT_EQ(p.err, "");
  EXPECT_NE(p.out.find("\nQVMOD requires an UltraSound or UltraSound MAX to execute.\n"),
            std::string::npos)
      << p.out;
  EXPECT_EQ(p.out.find(" \n"), std::string::npos) << "trailing blanks";
  EXPECT_NE(p.out.substr(p.out.size() - 2), "\n\n") << "blank rows at the end";
}

TEST(QvmodBinary, BadCommandLinesGetOneLineAndExitCode2) {
  for (const auto& args : {std::vector<std::string>{"--fast"},
                           std::vector<std::string>{"--headless", "--keys", "1:Esc 2"},
                           std::vector<std::string>{"--cpu=586", "song.mod"}}) {
    Process p = RunQvmod(args);
    EXPECT_EQ(p.exit_code, 2);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err.rfind("qvmod: ", 0), 0u) << p.err;
    EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << p.err;
  }
}

TEST(QvmodBinary, HelpAndVersion) {
  Process help = RunQvmod({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--time-limit S"), std::string::npos);
  Process version = RunQvmod({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "qvmod " QVMOD_VERSION "\n");
}

// Without a PulseAudio server the run falls back to SDL2's device; without that too it
// plays silently, saying so in one line.
TEST(QvmodBinary, SoundFallsBackToSdlAndThenToSilence) {
  const struct {
    const char* sdl_driver;
    const char* audio;
    const char* line;  // null: none
  } cases[] = {
      {"dummy", "--audio=", nullptr},
      {"no-such-driver", "--audio=", "qvmod: no sound device (PulseAudio: "},
      {"dummy", "--audio=pulse", "qvmod: no sound device (PulseAudio: "},
      {"no-such-driver", "--audio=sdl", "qvmod: no sound device (SDL2: "},
  };
  setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  for (const auto& c : cases) {
    setenv("SDL_AUDIODRIVER", c.sdl_driver, 1);
    std::vector<std::string> args{"--no-gus", "--time-limit=1"};
    if (std::string(c.audio) != "--audio=") args.push_back(c.audio);
    Process p = RunQvmod(args);
    std::string what = std::string(c.sdl_driver) + " " + c.audio;
    EXPECT_EQ(p.exit_code, 0) << what;
    if (!c.line) {
      EXPECT_EQ(p.err.find("no sound device"), std::string::npos) << what << ": " << p.err;
      continue;
    }
    EXPECT_EQ(p.err.rfind(c.line, 0), 0u) << what << ": " << p.err;
    EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << what << ": " << p.err;
    EXPECT_NE(p.err.find("); playing silently\n"), std::string::npos) << what << ": " << p.err;
    EXPECT_EQ(p.err.find("SDL2") != std::string::npos, std::string(c.audio) != "--audio=pulse") << what;
  }
  unsetenv("PULSE_SERVER");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

void RaiseTermThenWait() {
  raise(SIGTERM);
  pc::WaitUntil(pc::Seconds(10));
}

TEST(UserBreakSignals, SigtermBecomesTheUserBreak) {
  RunContext context;
  context.program_dir = QVMOD_BUILD_DIR;
  context.program = RaiseTermThenWait;
  RunResult r;
  {
    UserBreakSignals signals;
    r = HeadlessRun({"--no-gus"}, context);
  }
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_LT(pc::Now(), pc::Seconds(1));
}

}  // namespace
}  // namespace host
