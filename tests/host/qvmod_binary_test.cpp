// The qvmod executable as the user runs it: its standard output, standard error and exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/files/wav_writer.h"
#include "host/run/headless_run.h"
#include "host/run/user_break_signals.h"
#include "platform/core/clock.h"
#include "support/mod_writer.h"
#include "support/test_files.h"

namespace host {
namespace {

// What one run of the executable left behind. The exit code stays -1 until the process has been
// waited for.
struct Process {
  int exit_code = -1;
  std::string out, err;
};

// Where the process's standard output goes: read by the test, a full device, or a pipe
// whose reader has gone.
enum class Stdout { kRead, kFull, kClosedPipe };

Process RunQvmod(std::vector<std::string> args, Stdout to = Stdout::kRead) {
  std::string exe = std::string(QVMOD_BUILD_DIR) + "/qvmod";
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  if (to == Stdout::kClosedPipe) close(out[0]);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);  // as a shell starts it
    dup2(to == Stdout::kFull ? open("/dev/full", O_WRONLY) : out[1], 1);
    dup2(err[1], 2);
    if (to != Stdout::kClosedPipe) close(out[0]);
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
  // Both at once: either may be large (a WAV on standard output).
  pollfd fds[2] = {{to == Stdout::kRead ? out[0] : -1, POLLIN, 0}, {err[0], POLLIN, 0}};
  if (to == Stdout::kFull) close(out[0]);
  std::string* texts[2] = {&p.out, &p.err};
  for (int open_fds = to == Stdout::kRead ? 2 : 1; open_fds > 0;) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      char buf[65536];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        texts[i]->append(buf, size_t(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  p.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return p;
}

// Without the card the program stops by itself after its message, so no time limit is needed. The
// screen is printed without blanks at the ends of rows or blank rows at the bottom.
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

// Standard output must stay empty, so a script reading it never takes an error for a screen. In
// the second line "2" is a time without a key.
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
  EXPECT_NE(help.out.find("  1    a song failed"), std::string::npos);
  // Said within the options' wrapped lines.
  std::string flowing;
  for (char c : help.out) {
    if (c != ' ' && c != '\n')
      flowing += c;
    else if (!flowing.empty() && flowing.back() != ' ')
      flowing += ' ';
  }
  EXPECT_NE(flowing.find("--wav at the card's 19293.75 Hz, labelled 19294 Hz"), std::string::npos);
  EXPECT_NE(flowing.find("in a list the times start again with each song"), std::string::npos);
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
    // Effect F with 1 sets one tick a row. At the usual 20 ms a tick the 64 rows last 1.28 s, so a
    // key at 1 s comes before the end of the first pass.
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
      {"a time limit ends its song only", {"--loops", "0", "--time-limit", "2"}, 255, true},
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
    // A limit that ends a song says so, naming it.
    const bool limited = c.code == 255;
    for (const char* song : {"a.mod", "b.mod"}) {
      const std::string line =
          "qvmod: " + (dir / song).string() + ": ended at the time limit, 2 s\n";
      EXPECT_EQ(p.err.find(line) != std::string::npos, limited) << p.err;
    }
  }
}

// Before anything plays, each output option: without %n in a list, with one name for two
// songs of the same name in two folders, and as the same file as another output of the run.
TEST(QvmodBinary, NoTwoSongsNorTwoOutputsWriteTheSameFile) {
  const struct {
    const char* option;
    const char* ext;
  } kOutputs[] = {{"--wav", ".wav"},  {"--flac", ".flac"}, {"--video", ".mkv"},
                  {"--dump", ".txt"}, {"--png", ".png"},   {"--shot", ".png"}};
  fs::path dir = ListDir("list-names");
  fs::create_directories(dir / "other");
  fs::copy_file(dir / "a.mod", dir / "other" / "a.mod");
  const std::string a = (dir / "a.mod").string(), b = (dir / "b.mod").string(),
                    other_a = (dir / "other" / "a.mod").string();
  for (const auto& o : kOutputs) {
    SCOPED_TRACE(o.option);
    auto value = [&](const std::string& file) {
      return std::string(o.option) == "--shot" ? "1:" + file : file;
    };
    const std::string fixed = (dir / "out").string() + o.ext, named = (dir / "%n").string() + o.ext;

    Process no_name = RunQvmod({"--headless", o.option, value(fixed), a, b});
    EXPECT_EQ(no_name.exit_code, 2);
    EXPECT_NE(no_name.err.find(std::string(o.option) + " '" + fixed + "'"), std::string::npos)
        << no_name.err;
    EXPECT_NE(no_name.err.find("%n"), std::string::npos) << no_name.err;

    Process same_name = RunQvmod({"--headless", o.option, value(named), a, b, other_a});
    EXPECT_EQ(same_name.exit_code, 2);
    const std::string written = (dir / "a").string() + o.ext;
    EXPECT_EQ(same_name.err,
              "qvmod: '" + a + "' and '" + other_a + "' would both write '" + written + "'\n");

    // Another output of the run, by another path to the same file.
    const std::string other_option = std::string(o.option) == "--dump" ? "--png" : "--dump";
    const std::string twice = (dir / "other" / ".." / "twice").string() + o.ext;
    Process same_file = RunQvmod(
        {"--headless", other_option, (dir / "twice").string() + o.ext, o.option, value(twice), a});
    EXPECT_EQ(same_file.exit_code, 2);
    for (const std::string& option : {other_option, std::string(o.option)}) {
      EXPECT_NE(same_file.err.find(option + " "), std::string::npos) << same_file.err;
    }
    EXPECT_NE(same_file.err.find(" would both write '"), std::string::npos) << same_file.err;
  }
  for (const char* left : {"out", "a", "b", "twice"}) {
    for (const auto& o : kOutputs)
      EXPECT_FALSE(fs::exists(dir / (std::string(left) + o.ext))) << left << o.ext;
  }
}

// A song that fails to load: its line on standard error, the list plays on, exit code 1.
TEST(QvmodBinary, AFailedSongIsSaidAndTheListGoesOnToExit1) {
  fs::path dir = ListDir("list-failed");
  testmod::WriteFile(dir / "bad.mod", std::vector<uint8_t>(100, 0));
  Process p = RunQvmod({"--headless", "--wav", (dir / "%n.wav").string(), (dir / "a.mod").string(),
                        (dir / "bad.mod").string(), (dir / "b.mod").string()});
  EXPECT_EQ(p.exit_code, 1);
  EXPECT_EQ(p.err,
            "qvmod: " + (dir / "bad.mod").string() + ": Error #30 Unrecognizable MOD format.\n");
  EXPECT_TRUE(fs::exists(dir / "b.wav"));
  // The PC's own exit code is the program's: its screen is the report's, as always.
  EXPECT_NE(p.out.find("\nError #30\nUnrecognizable MOD format.\n"), std::string::npos) << p.out;
}

// Standard output that cannot be written, as after `| head` or `> /dev/full`: one line,
// exit code 1, and a list that plays on to its end.
TEST(QvmodBinary, StandardOutputThatCannotBeWrittenIsSaidOnceAndExits1) {
  fs::path dir = ListDir("list-stdout");
  const std::vector<std::string> list = {"--headless",
                                         "--loops",
                                         "0",
                                         "--time-limit",
                                         "1",
                                         "--wav",
                                         (dir / "%n.wav").string(),
                                         (dir / "a.mod").string(),
                                         (dir / "b.mod").string()};
  const std::string full = "qvmod: standard output: No space left on device\n",
                    closed = "qvmod: standard output: Broken pipe\n";
  const struct {
    const char* name;
    Stdout to;
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {"help into a full device", Stdout::kFull, {"--help"}, full},
      // Text asked for alone is not said to be cut short when its reader took what it wanted.
      {"version into a closed pipe", Stdout::kClosedPipe, {"--version"}, ""},
      {"a list's screens into a full device", Stdout::kFull, list, full},
      {"a list's screens into a closed pipe", Stdout::kClosedPipe, list, closed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "a.wav");
    fs::remove(dir / "b.wav");
    Process p = RunQvmod(c.args, c.to);
    EXPECT_EQ(p.exit_code, 1) << p.err;
    if (c.args == list) {
      EXPECT_TRUE(fs::exists(dir / "b.wav"));
      EXPECT_EQ(fs::file_size(dir / "a.wav"), fs::file_size(dir / "b.wav"));
      const size_t at = p.err.find(c.says);
      ASSERT_NE(at, std::string::npos) << p.err;
      EXPECT_EQ(p.err.find(c.says, at + 1), std::string::npos) << p.err;
    } else {
      EXPECT_EQ(p.err, c.says);
    }
  }
}

// An output that cannot be made: for the first song the command line is wrong and nothing
// plays; for a later one (its folder gone) that song is left out, the list goes on, and the
// exit code still tells.
TEST(QvmodBinary, AnOutputThatCannotBeMadeLeavesOutItsSongOrRefusesTheList) {
  const struct {
    const char* name;
    std::vector<std::string> folders, written;
  } cases[] = {
      {"the second song's folder missing", {"a", "c"}, {"a", "c"}},
      {"the first song's folder missing", {"b", "c"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = ListDir("list-unmade");
    fs::copy_file(dir / "a.mod", dir / "c.mod");
    for (const std::string& folder : c.folders) fs::create_directory(dir / folder);
    std::vector<std::string> args = {"--headless", "--wav", (dir / "%n" / "x.wav").string()};
    for (const char* song : {"a.mod", "b.mod", "c.mod"}) args.push_back((dir / song).string());
    Process p = RunQvmod(args);
    EXPECT_EQ(p.exit_code, 2) << p.err;
    for (const std::string& folder : c.folders) {
      const bool expected =
          std::find(c.written.begin(), c.written.end(), folder) != c.written.end();
      EXPECT_EQ(fs::exists(dir / folder / "x.wav"), expected) << folder;
    }
    const std::string missing = c.folders[0] == "a" ? "b" : "a";
    EXPECT_EQ(p.err, "qvmod: --wav: cannot create '" + (dir / missing / "x.wav").string() +
                         "': No such file or directory\n");
  }
}

// The user break in a list after a failed song: the list did not reach its end, and its
// exit code says it was broken off.
TEST(QvmodBinary, TheUserBreakEndsAListWithItsOwnCodeAfterAFailedSong) {
  fs::path dir = ListDir("list-broken-off");
  testmod::WriteFile(dir / "bad.mod", std::vector<uint8_t>(100, 0));
  const std::string exe = std::string(QVMOD_BUILD_DIR) + "/qvmod", wav = (dir / "%n.wav").string(),
                    bad = (dir / "bad.mod").string(), a = (dir / "a.mod").string();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(exe.c_str(), exe.c_str(), "--headless", "--loops", "0", "--wav", wav.c_str(), bad.c_str(),
          a.c_str(), nullptr);
    _exit(127);
  }
  for (int i = 0; i < 2000 && !fs::exists(dir / "a.wav"); ++i) usleep(5000);
  usleep(100000);
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
}

// The time limit would normally give exit code 255; --quiet-end turns that into 0. The shot at 2 s
// falls before the end, and the selector shows the names in capitals.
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

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
// Reads a little-endian number, as WAV headers store them. The top byte is made unsigned before
// its shift, since 80h or more would otherwise reach the sign bit of an int. There is no check of
// the length, so callers test the size first.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
// The process id in the name keeps test processes that run at the same time out of each other's
// files.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "/qvmod_binary_" + std::to_string(getpid()) + "_" + name;
}

// A status of 255 is the exit code of the user break, while 128 plus the signal's number is what a
// process ended by that signal gives.
struct EndingSignal {
  const char* name;
  int sig;
  int status;  // as a shell reports it
};

class WavFinishedAt : public ::testing::TestWithParam<EndingSignal> {};

// A signal in the middle of a headless render leaves a WAV whose header covers its data.
TEST_P(WavFinishedAt, ASignalDuringAHeadlessRender) {
  std::string wav = TempPath(std::string(GetParam().name) + ".wav");
  std::string exe = std::string(QVMOD_BUILD_DIR) + "/qvmod";
  pid_t pid = fork();
  if (pid == 0) {
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(exe.c_str(), exe.c_str(), "--headless", "--wav", wav.c_str(), QVMOD_BUILD_DIR "/DEMO.MOD",
          nullptr);
    _exit(127);
  }
  auto size = [&wav] {
    std::error_code none;
    uintmax_t bytes = std::filesystem::file_size(wav, none);
    return none ? 0 : bytes;
  };
  for (int i = 0; i < 2000 && size() < 44 + 3 * 4 * kWavRate; ++i) usleep(5000);
  kill(pid, GetParam().sig);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), GetParam().status);
  std::vector<uint8_t> b = ReadBytes(wav);
  ASSERT_GE(b.size(), 44u + 4 * kWavRate);
  // The mixing thread may still add a piece while the signal's handler ends the file.
  EXPECT_GE(U32(b, 40), 2 * 4 * kWavRate);
  EXPECT_LE(U32(b, 40), b.size() - 44);
  EXPECT_EQ(U32(b, 4), U32(b, 40) + 36);
  std::filesystem::remove(wav);
}

INSTANTIATE_TEST_SUITE_P(Signals, WavFinishedAt,
                         ::testing::Values(EndingSignal{"Hangup", SIGHUP, 255},
                                           EndingSignal{"Term", SIGTERM, 255},
                                           EndingSignal{"Quit", SIGQUIT, 128 + SIGQUIT},
                                           EndingSignal{"User1", SIGUSR1, 128 + SIGUSR1},
                                           EndingSignal{"Alarm", SIGALRM, 128 + SIGALRM}),
                         [](const auto& info) { return info.param.name; });

// "-" is standard output; the final screen then goes to standard error.
TEST(QvmodBinary, WavToStandardOutputIsAStreamAndTheScreenGoesToStandardError) {
  Process p = RunQvmod({"--headless", "--time-limit", "1", "--whole-run", "--wav", "-",
                        QVMOD_BUILD_DIR "/DEMO.MOD"});
  EXPECT_EQ(p.exit_code, 255);
  ASSERT_GE(p.out.size(), 44u + 4 * (kWavRate - 1));
  std::vector<uint8_t> b(p.out.begin(), p.out.end());
  EXPECT_EQ(p.out.substr(0, 4), "RIFF");
  EXPECT_EQ(U32(b, 40), 0xFFFFFFFFu);
  EXPECT_NE(p.err.find("Execution aborted."), std::string::npos) << p.err;
  EXPECT_EQ(p.err.find("cannot write"), std::string::npos) << p.err;
}

// One command line that must be refused. The last field works both ways: if it is false, the
// message must not speak of a song.
struct RefusedOutput {
  const char* name;
  std::vector<std::string> args;  // SONG and TEXT stand for a song and a text file
  const char* named;              // the file the message names
  bool looks_like_the_song;
};

class OutputRefused : public ::testing::TestWithParam<RefusedOutput> {};

// An output never writes over an input, nor over a file of another kind: exit code 2, a
// message naming the file, and both files as they were.
TEST_P(OutputRefused, WithExitCode2AndTheFilesUntouched) {
  std::string song = TempPath(std::string(GetParam().name) + "_song.mod");
  std::string text = TempPath(std::string(GetParam().name) + "_notes.txt");
  std::filesystem::copy_file(QVMOD_BUILD_DIR "/DEMO.MOD", song,
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(text) << "notes\n";
  std::vector<uint8_t> song_before = ReadBytes(song);
  std::vector<std::string> args{"--headless", "--time-limit", "1"};
  for (const std::string& a : GetParam().args) {
    std::string word = a;
    for (auto [from, to] : {std::pair<std::string, std::string>{"SONG", song}, {"TEXT", text}}) {
      if (size_t at = word.find(from); at != std::string::npos) word.replace(at, from.size(), to);
    }
    args.push_back(word);
  }
  Process p = RunQvmod(args);
  EXPECT_EQ(p.exit_code, 2);
  EXPECT_EQ(p.out, "");
  std::string named = std::string(GetParam().named) == "SONG" ? song : text;
  EXPECT_NE(p.err.find("'" + named + "'"), std::string::npos) << p.err;
  EXPECT_EQ(p.err.find("looks like the song") != std::string::npos, GetParam().looks_like_the_song)
      << p.err;
  EXPECT_EQ(ReadBytes(song), song_before);
  EXPECT_EQ(ReadBytes(text), (std::vector<uint8_t>{'n', 'o', 't', 'e', 's', '\n'}));
  std::filesystem::remove(song);
  std::filesystem::remove(text);
}

// In the cases named "TakesTheSong" the option swallows the only song as its value, as when a user
// forgets the output's name. "WavAndSongAlike" gives the same file as output and as input.
INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputRefused,
    ::testing::Values(RefusedOutput{"WavTakesTheSong", {"--wav", "SONG"}, "SONG", true},
                      RefusedOutput{"WavAndSongAlike", {"--wav", "SONG", "SONG"}, "SONG", true},
                      RefusedOutput{"DumpTakesTheSong", {"--dump=SONG"}, "SONG", true},
                      RefusedOutput{"PngTakesTheSong", {"--png", "SONG"}, "SONG", true},
                      RefusedOutput{"ShotTakesTheSong", {"--shot", "0.5:SONG"}, "SONG", true},
                      RefusedOutput{"FlacTakesTheSong", {"--flac", "SONG"}, "SONG", true},
                      RefusedOutput{"FlacOverText", {"--flac", "TEXT", "SONG"}, "TEXT", false},
                      RefusedOutput{"WavOverText", {"--wav", "TEXT", "SONG"}, "TEXT", false},
                      RefusedOutput{"DumpOverText", {"--dump", "TEXT", "SONG"}, "TEXT", false},
                      RefusedOutput{"ShotOverText", {"--shot", "0.5:TEXT", "SONG"}, "TEXT", false}),
    [](const auto& info) { return info.param.name; });

// An output that cannot be created is refused before the run, with exit code 2, also one
// written only at its end or at a moment of it.
TEST(QvmodBinary, AnOutputThatCannotBeCreatedIsRefusedBeforeTheRun) {
  fs::path dir = ListDir("uncreatable");
  const std::string folder = dir.string(), missing = (dir / "none" / "x").string(),
                    under_a_file = (dir / "a.mod" / "x").string();
  const struct {
    std::vector<std::string> option;
    std::string named, reason;
  } cases[] = {
      {{"--dump", missing}, missing, "No such file or directory"},
      {{"--png", folder}, folder, "Is a directory"},
      {{"--shot", "0.5:" + under_a_file}, under_a_file, "Not a directory"},
      {{"--wav", folder}, folder, "Is a directory"},
      {{"--stems", missing + "%c.wav"}, missing + "1.wav", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option[0]);
    std::vector<std::string> args = {"--headless", "--time-limit", "1"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    args.push_back((dir / "a.mod").string());
    Process p = RunQvmod(args);
    EXPECT_EQ(p.exit_code, 2);
    EXPECT_TRUE(p.out.empty()) << "nothing plays, so no final screen";
    EXPECT_EQ(p.err,
              "qvmod: " + c.option[0] + ": cannot create '" + c.named + "': " + c.reason + "\n");
  }
}

// Taps still queued at the end of the run are dropped with the PC, before the process exits.
TEST(QvmodBinary, ALongKeyScriptEndsWithTheRun) {
  std::string keys;
  for (int i = 0; i < 2000; ++i) keys += std::to_string(1 + i) + ":Down ";
  Process p =
      RunQvmod({"--headless", "--time-limit", "2", "--keys", keys, QVMOD_BUILD_DIR "/DEMO.MOD"});
  EXPECT_EQ(p.exit_code, 255) << p.err;
  EXPECT_NE(p.out.find("Execution aborted."), std::string::npos) << p.out;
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
    EXPECT_EQ(p.err.find("SDL2") != std::string::npos, std::string(c.audio) != "--audio=pulse")
        << what;
  }
  unsetenv("PULSE_SERVER");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// raise returns only after the handler has run, so the break is already pending when the wait
// begins.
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
    // Has to exist for as long as the run does: without a handler in place, SIGTERM would end the
    // test process itself.
    UserBreakSignals signals;
    r = HeadlessRun({"--no-gus"}, context);
  }
  EXPECT_EQ(r.exit_code, 255);
  // The wait was for 10 seconds, so a clock below 1 shows that the break cut it short.
  EXPECT_LT(pc::Now(), pc::Seconds(1));
}

}  // namespace
}  // namespace host
