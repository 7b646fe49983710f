// How the qvmod executable's recordings end: in real time, by a signal, with all the sound
// played in the file; on a full disk, with the failure told and the files true to what
// was written; and how a run ends when memory runs out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/shell.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kQvmod = std::string(QVMOD_BUILD_DIR) + "/qvmod";
const std::string kDemo = std::string(QVMOD_BUILD_DIR) + "/DEMO.MOD";

// Starts qvmod with standard input from /dev/null and standard output and error to files.
// SDL2's silent device stands in for a sound card, as no sound server answers.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
            rlim_t address_space = RLIM_INFINITY) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (address_space != RLIM_INFINITY) {
      rlimit as{address_space, address_space};
      setrlimit(RLIMIT_AS, &as);
    }
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(kQvmod.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(kQvmod.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int ExitCode(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t U32(const std::string& b, size_t at) {
  auto u = [&b](size_t i) { return uint32_t(uint8_t(b[i])); };
  return u(at) | u(at + 1) << 8 | u(at + 2) << 16 | u(at + 3) << 24;
}

struct WavData {
  bool found = false;
  uint32_t rate = 0;
  uint64_t claimed = 0;  // the data chunk's size in the header
  uint64_t present = 0;  // the bytes of it in the file
};

// The data chunk of a WAV file, wherever the writer put it.
WavData ReadWav(const fs::path& path) {
  const std::string b = ReadText(path);
  WavData w;
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0) return w;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = U32(b, at + 4);
    if (b.compare(at, 4, "fmt ") == 0 && at + 16 <= b.size()) w.rate = U32(b, at + 12);
    if (b.compare(at, 4, "data") == 0) {
      w.found = true;
      w.claimed = size;
      w.present = b.size() - (at + 8);
      return w;
    }
    at += 8 + size + (size & 1);
  }
  return w;
}

// The seconds of sound a FLAC file decodes to, or a negative number when `flac -t` finds
// it broken.
double FlacSeconds(const fs::path& path) {
  const std::string quoted = "'" + path.string() + "'";
  if (testsupport::Shell("flac -s -t " + quoted + " 2>/dev/null && echo ok") != "ok\n") return -1;
  std::string bytes =
      testsupport::Shell("flac -s -d -c --force-raw-format --endian=little --sign=signed " +
                         quoted + " 2>/dev/null | wc -c");
  return double(std::stoull(bytes)) / 4 / 44100;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct Ending {
  const char* name;
  int sig;
  int code;
};

constexpr Ending kEndings[] = {{"Interrupt", SIGINT, 255},
                               {"Term", SIGTERM, 255},
                               {"Hangup", SIGHUP, 255},
                               {"Kill", SIGKILL, 128 + SIGKILL}};

// Real-time recordings, FLAC and a WAV at --rate, each ended by each signal after a few
// seconds: the file holds the sound played until then, less what was on its way to the
// file after SIGKILL.
TEST(RecordingEndings, RealTimeRecordingsKeepTheSoundPlayedWhateverEndsThem) {
  if (testsupport::Shell("command -v flac") == "")
    GTEST_SKIP() << "skipped: no flac to check the files with";
  const fs::path dir = testsupport::TestFilesDir() / "realtime-endings";
  fs::create_directories(dir);
  struct Recording {
    const Ending* ending;
    bool flac;
    fs::path file;
    pid_t pid;
    Clock::time_point made{};  // when the file appeared, just before the PC starts
  };
  std::vector<Recording> runs;
  for (const Ending& e : kEndings) {
    for (bool flac : {true, false}) {
      fs::path file = dir / (std::string(e.name) + (flac ? ".flac" : ".wav"));
      fs::remove(file);
      std::vector<std::string> args = {flac ? "--flac" : "--wav", file.string(), "--rate", "44100",
                                       kDemo};
      runs.push_back(
          {&e, flac, file, Spawn(args, dir / (file.filename().string() + ".out"), "/dev/null")});
    }
  }
  // Each plays 4 s from its file's start; a loaded machine starts some later than others.
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(30);
  for (size_t waiting = runs.size(); waiting > 0 && Clock::now() < give_up;) {
    for (Recording& r : runs) {
      if (r.made == Clock::time_point{} && fs::exists(r.file)) {
        r.made = Clock::now();
        --waiting;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::vector<double> played;
  for (Recording& r : runs) {
    std::this_thread::sleep_until(r.made + std::chrono::seconds(4));
    kill(r.pid, r.ending->sig);
    played.push_back(std::chrono::duration<double>(Clock::now() - r.made).count());
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    const Recording& r = runs[i];
    SCOPED_TRACE(r.file.filename().string());
    ASSERT_NE(r.made, Clock::time_point{});
    EXPECT_EQ(ExitCode(r.pid), r.ending->code);
    double seconds = 0;
    if (r.flac) {
      seconds = FlacSeconds(r.file);
    } else {
      WavData w = ReadWav(r.file);
      ASSERT_TRUE(w.found);
      EXPECT_EQ(w.rate, 44100u);
      EXPECT_LE(w.claimed, w.present);
      seconds = double(w.claimed) / 4 / 44100;
    }
    // The PC's start takes a moment of the time played (longer under the sanitizers, which
    // may also fall behind real time on a loaded machine); after SIGKILL up to about a
    // second of sound was still on its way to the file.
    const double behind = (r.ending->sig == SIGKILL ? 2.0 : 1.0) + (kSanitized ? 1.5 : 0.0);
    EXPECT_GT(seconds, played[i] - behind);
    EXPECT_LT(seconds, played[i] + 0.2);
  }
}

// A tiny tmpfs of its own, for a disk that fills up; unmounted and removed after.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::TestFilesDir() / "full-disk";
    fs::create_directories(dir_);
    if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "skipped: mounting a tmpfs is not permitted here (" << std::strerror(errno)
                   << ")";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  // Fills the disk but for room_kb kilobytes.
  void Fill(int room_kb) {
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    std::string block(1024, '\0');
    std::ofstream filler(dir_ / "filler", std::ios::binary);
    for (int kb = 0; kb < 64 - room_kb; ++kb)
      filler.write(block.data(), std::streamsize(block.size()));
  }

  fs::path dir_;
  bool mounted_ = false;
};

// Each output once on a full disk: one line naming it and the system's reason, exit code
// 1, and a sound file that says just what it holds.
TEST_F(FullDisk, AFailedWriteOfAnyOutputIsToldAndGivesExitCode1) {
  const std::string wav = (dir_ / "a.wav").string(), flac = (dir_ / "a.flac").string();
  const struct {
    const char* output;
    std::vector<std::string> args;
    int room_kb;
    const char* sound_file;
  } kCases[] = {
      {"--wav", {"--wav", wav}, 16, "a.wav"},
      {"--wav", {"--wav", wav, "--rate", "44100"}, 16, "a.wav"},
      {"--flac", {"--flac", flac}, 16, "a.flac"},
      {"--dump", {"--dump", (dir_ / "a.txt").string()}, 0, nullptr},
      {"--png", {"--keys", "1:Enter", "--png", (dir_ / "a.png").string()}, 0, nullptr},
      {"--shot", {"--keys", "1:Enter", "--shot", "3:" + (dir_ / "b.png").string()}, 0, nullptr},
      {"standard output", {}, 0, nullptr},
  };
  const bool have_flac = testsupport::Shell("command -v flac") != "";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.empty() ? c.output : c.args.back());
    Fill(c.room_kb);
    // Without --quiet-end the final screen holds the user break's report, to be written.
    std::vector<std::string> args = {"--headless", "--time-limit", "6"};
    if (!c.args.empty()) args.push_back("--quiet-end");
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(kDemo);
    const fs::path err = testsupport::TestFilesDir() / "full-disk.err";
    const fs::path out =
        c.args.empty() ? dir_ / "screen.txt" : testsupport::TestFilesDir() / "full-disk.out";
    EXPECT_EQ(ExitCode(Spawn(args, out, err)), 1);
    // The failure's line, and the time limit's, in either order.
    const std::string said = ReadText(err);
    // One line for the output, among the run's others (its time limit).
    const std::string told = std::string("qvmod: ") + c.output + ": ";
    const size_t at = said.find(told);
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_TRUE(at == 0 || said[at - 1] == '\n') << said;
    EXPECT_EQ(said.find(told, at + 1), std::string::npos) << said;
    EXPECT_EQ(said.find("No space left on device\n", at), said.find('\n', at) - 23) << said;
    if (c.sound_file && fs::path(c.sound_file).extension() == ".wav") {
      WavData w = ReadWav(dir_ / c.sound_file);
      ASSERT_TRUE(w.found);
      EXPECT_GT(w.claimed, 0u);
      EXPECT_EQ(w.claimed, w.present);
    } else if (c.sound_file && have_flac) {
      // Whole frames only: it decodes without an error to its end.
      EXPECT_GT(FlacSeconds(dir_ / c.sound_file), 0.1);
    }
  }
}

// A list goes on after a song whose file could not be written, and ends with exit code 1.
TEST_F(FullDisk, AListGoesOnAfterAFailedWrite) {
  const fs::path songs = testsupport::TestFilesDir() / "full-disk-songs";
  fs::create_directories(songs);
  fs::copy_file(kDemo, songs / "a.mod", fs::copy_options::overwrite_existing);
  fs::copy_file(kDemo, songs / "b.mod", fs::copy_options::overwrite_existing);
  Fill(16);
  const fs::path err = testsupport::TestFilesDir() / "full-disk-list.err";
  int code = ExitCode(
      Spawn({"--headless", "--time-limit", "3", "--quiet-end", "--wav", (dir_ / "%n.wav").string(),
             (songs / "a.mod").string(), (songs / "b.mod").string()},
            "/dev/null", err));
  EXPECT_EQ(code, 1);
  const std::string said = ReadText(err);
  EXPECT_NE(said.find("qvmod: --wav: cannot write '" + (dir_ / "a.wav").string() + "'"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("'" + (dir_ / "b.wav").string() + "'"), std::string::npos) << said;
}

// Under ever smaller limits of address space a run plays, or ends with one line and exit
// code 1: never an abort.
TEST(RecordingEndings, MemoryRunningOutEndsWithOneLineAndExitCode1) {
  if (kSanitized) GTEST_SKIP() << "skipped: the sanitizers need address space of their own";
  const fs::path err = testsupport::TestFilesDir() / "memory.err";
  int ran_out = 0;
  for (rlim_t mb = 40; mb >= 10; mb -= 2) {
    SCOPED_TRACE(std::to_string(mb) + " MB");
    int code =
        ExitCode(Spawn({"--headless", "--time-limit", "1", kDemo}, "/dev/null", err, mb << 20));
    const std::string said = ReadText(err);
    if (code == 1) {
      ++ran_out;
      EXPECT_EQ(said.rfind("qvmod: ", 0), 0u) << said;
      EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    } else {
      EXPECT_EQ(code, 255) << said;
    }
  }
  EXPECT_GT(ran_out, 0);
}

}  // namespace
