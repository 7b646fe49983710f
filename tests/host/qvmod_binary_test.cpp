// The qvmod executable as the user runs it: its standard output, standard error and exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/run/user_break_signals.h"
#include "host/run/headless_run.h"
#include "platform/core/clock.h"
#include "support/mod_writer.h"
#include "support/test_files.h"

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
  EXPECT_NE(help.out.find("Keys in the file selector:"), std::string::npos);
  EXPECT_NE(help.out.find("  255  the user break"), std::string::npos);
  EXPECT_EQ(RunQvmod({"-h"}).out, help.out);
  Process version = RunQvmod({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "qvmod " QVMOD_VERSION "\n");
  EXPECT_EQ(RunQvmod({"-V"}).out, version.out);
}

namespace fs = std::filesystem;

// Songs of one 64-row pattern at speed 1 that loop by their restart byte, in a folder.
fs::path ListDir(const std::string& name) {
  fs::path dir = testsupport::TestFilesDir() / name;
  fs::remove_all(dir);
  for (const char* song : {"a.mod", "b.mod"}) {
    testmod::Mod m;
    m.restart = 0;
    m.AddPattern();
    m.At(0, 0, 0) = testmod::Cell{0, 0, 0xF, 0x01};
    testmod::WriteFile(dir / song, m.Bytes());
  }
  return dir;
}

TEST(QvmodBinary, SeveralSongsPlayInTurnUntilAltXOrTheUserBreak) {
  const struct {
    const char* name;
    std::vector<std::string> keys;
    int code;
    bool b_played;
  } cases[] = {
      {"each to its end", {}, 0, true},
      {"Esc goes on", {"--loops", "0", "--keys", "1:Esc"}, 0, true},
      {"Alt-X ends the list", {"--loops", "0", "--keys", "1:Alt+X"}, 0, false},
      {"the user break ends the list", {"--loops", "0", "--time-limit", "2"}, 255, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = ListDir("list");
    std::vector<std::string> args = {"--headless", "--wav", (dir / "%n.wav").string()};
    args.insert(args.end(), c.keys.begin(), c.keys.end());
    args.push_back((dir / "a.mod").string());
    args.push_back((dir / "b.mod").string());
    Process p = RunQvmod(args);
    EXPECT_EQ(p.exit_code, c.code) << p.err;
    EXPECT_TRUE(fs::exists(dir / "a.wav"));
    EXPECT_EQ(fs::exists(dir / "b.wav"), c.b_played);
    // Each song in a fresh run: the second sounds as the first.
    if (c.b_played) {
      EXPECT_EQ(fs::file_size(dir / "a.wav"), fs::file_size(dir / "b.wav"));
    }
  }
}

TEST(QvmodBinary, SeveralSongsNeedTheirNameInEachOutputFile) {
  fs::path dir = ListDir("list-names");
  Process p = RunQvmod({"--headless", "--dump", (dir / "screen.txt").string(),
                        (dir / "a.mod").string(), (dir / "b.mod").string()});
  EXPECT_EQ(p.exit_code, 2);
  EXPECT_NE(p.err.find("%n"), std::string::npos) << p.err;
  EXPECT_FALSE(fs::exists(dir / "screen.txt"));
}

TEST(QvmodBinary, AFolderOpensTheFileSelectorThere) {
  fs::path dir = ListDir("folder");
  fs::path dump = testsupport::TestFilesDir() / "folder-screen.txt";
  Process p = RunQvmod({"--headless", "--time-limit", "3", "--quiet-end", "--shot",
                        "2:" + dump.string(), dir.string()});
  EXPECT_EQ(p.exit_code, 0) << p.err;
  std::ifstream in(dump);
  std::string screen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(screen.find("A.MOD"), std::string::npos) << screen;
  EXPECT_NE(screen.find("B.MOD"), std::string::npos) << screen;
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
