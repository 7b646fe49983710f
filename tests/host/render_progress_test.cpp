// The progress line of headless renders: its text, and a list rendered with standard error
// on a terminal and to a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/run/progress_line.h"
#include "support/mod_writer.h"
#include "support/test_files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

TEST(ProgressLine, ShowsTimeSpeedSizeAndWithALimitABarAndTimeLeft) {
  RecordingState s;
  s.recorded = 75.25;
  s.wall = 25;
  s.file_bytes = 2'400'000;
  EXPECT_EQ(ProgressLine(s), "1:15.2 recorded  3.0x real time  2.4 MB");
  s.recorded = 15;
  s.wall = 5;
  s.limit = 60;
  EXPECT_EQ(ProgressLine(s),
            "[#####...............]  25%  0:15.0 of 1:00.0  3.0x real time  2.4 MB  0:15 left");
  EXPECT_EQ(FinishedLine(50.9, 0.1), "0:50.9 in 0.1 s (509x)");
}

TEST(ProgressLine, FitsTheTerminalByShorteningTheNameFirst) {
  const std::string line = "0:15.0 recorded  3.0x real time  2.4 MB";  // 39 characters
  const struct {
    const char* name;
    size_t columns;
    std::string shown;
  } kCases[] = {
      {"songs/a.mod", 0, "[2/3] songs/a.mod  " + line},
      {"songs/a.mod", 59, "[2/3] songs/a.mod  " + line},
      {"songs/a.mod", 58, "[2/3] ...s/a.mod  " + line},
      {"d\xC3\xA9j\xC3\xA0/\xC3\xA9t\xC3\xA9.mod", 58, "[2/3] ...\xC3\xA9t\xC3\xA9.mod  " + line},
      {"songs/a.mod", 40, "[2/3] ...  0:15.0 recorded  3.0x real t"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.columns));
    EXPECT_EQ(FitToWidth("[2/3] ", c.name, line, c.columns), c.shown);
  }
}

// Three songs of one pattern at speed 1 that end by themselves.
std::vector<std::string> ThreeSongs(const fs::path& dir) {
  std::vector<std::string> songs;
  for (const char* name : {"a.mod", "b.mod", "c.mod"}) {
    testmod::Mod m;
    m.AddPattern();
    m.samples[0].length = 2000;
    m.At(0, 0, 0) = testmod::Cell{1, 428, 0xF, 0x01};
    testmod::WriteFile(dir / name, m.Bytes());
    songs.push_back((dir / name).string());
  }
  return songs;
}

// The terminal's width: narrower than the songs' lines, whose names are long paths.
constexpr unsigned short kColumns = 60;

// Runs qvmod with standard error on a new terminal, or into a file when one is named;
// returns what the terminal was sent.
std::string RenderList(const std::vector<std::string>& words, const std::string& error_file,
                       int& status) {
  int master = -1;
  std::string slave;
  if (error_file.empty()) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = ptsname(master);
    winsize size{24, kColumns, 0, 0};
    EXPECT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  }
  std::string exe = std::string(QVMOD_BUILD_DIR) + "/qvmod";
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int err = error_file.empty() ? open(slave.c_str(), O_RDWR)
                                 : open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    std::vector<char*> argv{exe.data()};
    std::vector<std::string> copy = words;
    for (std::string& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  std::string sent;
  if (master >= 0) {
    for (bool ended = false; !ended;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 200) > 0) {
        char buf[65536];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        sent.append(buf, size_t(n));
      } else {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (ended) pid = -1;
      }
    }
    close(master);
  }
  if (pid > 0) waitpid(pid, &status, 0);
  return sent;
}

// The lines a terminal shows after the text: a carriage return goes back to the line's
// start, ESC [ K erases to its end.
std::vector<std::string> Shown(const std::string& sent) {
  std::vector<std::string> lines(1);
  size_t column = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    std::string& line = lines.back();
    if (sent.compare(i, 3, "\x1b[K") == 0) {
      line.resize(column);
      i += 2;
    } else if (sent[i] == '\r') {
      column = 0;
    } else if (sent[i] == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      if (column < line.size())
        line[column] = sent[i];
      else
        line += sent[i];
      ++column;
    }
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

std::vector<uint8_t> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RenderProgress, ALineForEachSongOnATerminalAndNothingInAFile) {
  const fs::path dir = testsupport::TestFilesDir() / "progress";
  fs::remove_all(dir);
  fs::create_directories(dir / "tty");
  fs::create_directories(dir / "file");
  const std::vector<std::string> songs = ThreeSongs(dir);
  auto words = [&](const char* into) {
    std::vector<std::string> w = {"--headless", "--wav", (dir / into / "%n.wav").string()};
    w.insert(w.end(), songs.begin(), songs.end());
    return w;
  };
  int status = -1;
  const std::string sent = RenderList(words("tty"), "", status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::vector<std::string> shown = Shown(sent);
  ASSERT_EQ(shown.size(), 4u) << sent;
  for (size_t i = 0; i < 3; ++i) {
    const std::string label = "[" + std::to_string(i + 1) + "/3] " + songs[i] + "  ";
    EXPECT_NE(sent.find("\r[" + std::to_string(i + 1) + "/3] ..."), std::string::npos)
        << "its line: " << sent;
    EXPECT_EQ(shown[i].rfind(label + "0:01.2 in ", 0), 0u) << shown[i];
    EXPECT_NE(shown[i].find("x)"), std::string::npos) << shown[i];
  }
  EXPECT_EQ(shown[3].rfind("qvmod: 3 rendered, 0 failed, 0:03.6 of sound in ", 0), 0u) << shown[3];
  for (const std::string& line : shown) EXPECT_EQ(line.find('\r'), std::string::npos);
  // Each line rewritten in place fits the terminal with room for the echo of Ctrl-C, or it
  // would wrap and stay behind. The terminal sends each newline as "\r\n"; a finished line
  // is not rewritten.
  std::string lines = sent;
  for (size_t at; (at = lines.find("\r\n")) != std::string::npos;) lines.erase(at, 1);
  for (size_t at = lines.find('\r'); at != std::string::npos;) {
    const size_t next = lines.find('\r', at + 1);
    const std::string drawn =
        lines.substr(at + 1, next == std::string::npos ? next : next - at - 1);
    if (drawn.find('\n') == std::string::npos) {
      EXPECT_LE(drawn.size() - std::string("\x1b[K").size(), kColumns - 3u) << drawn;
    }
    at = next;
  }

  const fs::path errors = dir / "stderr.txt";
  RenderList(words("file"), errors.string(), status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fs::file_size(errors), 0u);
  for (const char* wav : {"a.wav", "b.wav", "c.wav"}) {
    EXPECT_EQ(Bytes(dir / "tty" / wav), Bytes(dir / "file" / wav)) << wav;
    EXPECT_GT(fs::file_size(dir / "tty" / wav), 44u);
  }
}

// A song whose output could not be written failed, as its exit code says: its failure's
// line stands in its place, and the summary counts it.
TEST(RenderProgress, ASongWithAFailedOutputCountsAsFailed) {
  const fs::path dir = testsupport::TestFilesDir() / "progress-failed";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::vector<std::string> songs = ThreeSongs(dir);
  // The first song's shot goes to a full device, which takes it in and fails to write it.
  fs::create_symlink("/dev/full", dir / "a.txt");
  int status = -1;
  const std::string sent = RenderList({"--headless", "--wav", (dir / "%n.wav").string(), "--shot",
                                       "0.1:" + (dir / "%n.txt").string(), songs[0], songs[1]},
                                      "", status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::vector<std::string> shown = Shown(sent);
  ASSERT_EQ(shown.size(), 3u) << sent;
  EXPECT_EQ(shown[0].rfind("qvmod: --shot: ", 0), 0u) << shown[0];
  EXPECT_EQ(shown[1].rfind("[2/2] ", 0), 0u) << shown[1];
  EXPECT_EQ(shown[2].rfind("qvmod: 1 rendered, 1 failed, ", 0), 0u) << shown[2];
}

}  // namespace
}  // namespace host
