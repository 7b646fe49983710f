// How headless renders end: after a looping song's passes, at a time limit taken as an
// ordinary end, and with the last frame of the run in a resampled or FLAC file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "host/run/headless_run.h"
#include "platform/core/clock.h"
#include "support/mod_writer.h"
#include "support/test_files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr double kCardRate = 617400.0 / 32;
// One pass of the looping song: 64 rows of one tick, 19 timer interrupts of 1191 clocks each.
constexpr double kPassSeconds = 64 * 19 * 1191 / 1193182.0;

fs::path Dir() {
  auto dir = testsupport::TestFilesDir() / "render-end";
  fs::create_directories(dir);
  return dir;
}

// One position of 64 rows at speed 1, a note at its start; it loops by its restart byte.
fs::path LoopingSong() {
  testmod::Mod m;
  m.title = "loop test";
  m.restart = 0;
  m.AddPattern();
  m.samples[0].length = 2000;
  m.At(0, 0, 0) = testmod::Cell{1, 428, 0xF, 0x01};
  fs::path path = Dir() / "looping.mod";
  testmod::WriteFile(path, m.Bytes());
  return path;
}

RunResult RunSong(std::vector<std::string> words) {
  RunContext context;
  context.program_dir = QVMOD_BUILD_DIR;
  words.push_back(LoopingSong().string());
  return HeadlessRun(words, context);
}

double WavSeconds(const fs::path& path) { return double(fs::file_size(path) - 44) / 4 / kCardRate; }

TEST(RenderEnd, ALoopingSongEndsAfterItsPasses) {
  const fs::path wav = Dir() / "loops.wav";
  RunResult once = RunSong({"--wav", wav.string()});
  EXPECT_EQ(once.exit_code, 0);
  const double one = WavSeconds(wav);

  RunResult twice = RunSong({"--wav", wav.string(), "--loops", "2"});
  EXPECT_EQ(twice.exit_code, 0);
  // Within the play loop's pass and the way out after the song's end; a row is 19 ms.
  EXPECT_NEAR(WavSeconds(wav) - one, kPassSeconds, 0.001);

  RunResult forever =
      RunSong({"--wav", wav.string(), "--loops=0", "--time-limit", "5", "--whole-run"});
  EXPECT_EQ(forever.exit_code, 255);
  EXPECT_NEAR(WavSeconds(wav), 5.0, 0.01);

  // Without a sound file the song loops as it always did.
  RunResult screen_only = RunSong({"--time-limit", "5"});
  EXPECT_EQ(screen_only.exit_code, 255);
}

std::vector<uint8_t> WavData(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return bytes.size() > 44 ? std::vector<uint8_t>(bytes.begin() + 44, bytes.end())
                           : std::vector<uint8_t>{};
}

size_t FirstSoundingFrame(const std::vector<uint8_t>& data) {
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    if (data[i] != 0 || data[i + 1] != 0) return i / 4;
  }
  return data.size() / 4;
}

// The song's first row starts its note: a render begins there, without the PC's start-up,
// and is the whole run's from that frame on, sample for sample.
TEST(RenderEnd, ARenderStartsAtTheSongsFirstRow) {
  const fs::path cut = Dir() / "first-row.wav", whole = Dir() / "whole-run.wav";
  ASSERT_EQ(RunSong({"--wav", cut.string()}).exit_code, 0);
  ASSERT_EQ(RunSong({"--wav", whole.string(), "--whole-run"}).exit_code, 0);
  const std::vector<uint8_t> from_row = WavData(cut), run = WavData(whole);
  ASSERT_GT(run.size(), from_row.size());
  const size_t lead = (run.size() - from_row.size()) / 4;
  EXPECT_GT(double(lead) / kCardRate, 0.1) << "the start-up";
  EXPECT_TRUE(std::equal(from_row.begin(), from_row.end(), run.begin() + long(lead) * 4));
  EXPECT_LT(FirstSoundingFrame(from_row), kCardRate * 0.002);
  // From the first row to the one whose end ends the song, 63 rows of a tick, and the way
  // out after it, a few ms.
  EXPECT_NEAR(double(from_row.size() / 4) / kCardRate, kPassSeconds * 63 / 64, 0.005);
}

// 25 positions of 64 rows at 125 ticks a row, 3793 s: more than an hour, and the song ends
// by itself.
fs::path LongSong() {
  testmod::Mod m;
  m.song_length = 25;
  m.AddPattern();
  m.samples[0].length = 2000;
  m.At(0, 0, 0) = testmod::Cell{1, 428, 0xF, 125};
  fs::path path = Dir() / "long.mod";
  testmod::WriteFile(path, m.Bytes());
  return path;
}

// Only a headless run that may loop for ever is stopped at an hour; a limit that ends a
// song says so.
TEST(RenderEnd, TheHourCapOnlyWhereNothingElseEndsTheRun) {
  RunContext context;
  context.program_dir = QVMOD_BUILD_DIR;
  const std::string song = LongSong().string();
  RunResult limited = HeadlessRun({"--time-limit", "2.5", song}, context);
  EXPECT_EQ(limited.exit_code, 255);
  EXPECT_EQ(limited.stderr_text, "qvmod: " + song + ": ended at the time limit, 2.5 s\n");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "two hours of virtual time take minutes in the sanitizer build";
#endif
  RunResult bounded = HeadlessRun({"--loops", "1", song}, context);
  EXPECT_EQ(bounded.exit_code, 0);
  EXPECT_GT(pc::ToSeconds(pc::Now()), 3790);
  EXPECT_EQ(bounded.stderr_text, "");

  RunResult forever = HeadlessRun({"--loops", "0", song}, context);
  EXPECT_EQ(forever.exit_code, 255);
  EXPECT_NEAR(pc::ToSeconds(pc::Now()), 3600, 0.1);
  EXPECT_EQ(forever.stderr_text.rfind(
                "qvmod: " + song + ": ended after 3600 s, the limit of a headless run", 0),
            0u)
      << forever.stderr_text;
}

TEST(RenderEnd, AQuietTimeLimitIsAnOrdinaryEnd) {
  const struct {
    std::vector<std::string> words;
    int code;
    bool aborted;
  } cases[] = {
      {{"--time-limit", "2"}, 255, true},
      {{"--time-limit", "2", "--quiet-end"}, 0, false},
  };
  for (const auto& c : cases) {
    RunResult r = RunSong(c.words);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.stdout_text.find("Execution aborted.") != std::string::npos, c.aborted)
        << r.stdout_text;
  }
}

std::string Command(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(RenderEnd, FlacAtTheChosenRateWithTheTitleEndsWithTheRun) {
  if (Command("command -v metaflac").empty()) GTEST_SKIP() << "no metaflac";
  const fs::path wav = Dir() / "exact.wav", flac = Dir() / "song.flac";
  ASSERT_EQ(RunSong({"--wav", wav.string()}).exit_code, 0);
  for (const char* rate : {"44100", "48000"}) {
    SCOPED_TRACE(rate);
    RunResult r = RunSong({"--flac", flac.string(), "--rate", rate});
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(Command("flac -s -t '" + flac.string() + "' 2>/dev/null && echo ok"), "ok\n");
    std::istringstream info(
        Command("metaflac --show-sample-rate --show-total-samples --show-tag=TITLE '" +
                flac.string() + "'"));
    unsigned shown_rate = 0;
    double frames = 0;
    std::string title;
    info >> shown_rate >> frames;
    info.ignore();
    std::getline(info, title);
    EXPECT_EQ(shown_rate, std::stoul(rate));
    EXPECT_EQ(title, "title=loop test");
    // The run's whole length and no more: the exact render's, at the new rate.
    EXPECT_NEAR(frames / shown_rate, WavSeconds(wav), 2.0 / kCardRate);
  }
}

// A song that fails to load makes no sound, yet the FLAC file it leaves is one: a player or
// an archive's check reads it as empty, not as broken.
TEST(RenderEnd, ASongThatFailsLeavesAFlacThatHoldsNothing) {
  if (Command("command -v metaflac").empty()) GTEST_SKIP() << "no metaflac";
  const fs::path song = Dir() / "broken.mod", flac = Dir() / "broken.flac";
  std::ofstream(song) << "not a song";
  fs::remove(flac);
  RunContext context;
  context.program_dir = QVMOD_BUILD_DIR;
  EXPECT_EQ(HeadlessRun({"--flac", flac.string(), song.string()}, context).exit_code, 1);
  EXPECT_EQ(Command("flac -s -t '" + flac.string() +
                    "' 2>/dev/null && metaflac --show-total-samples '" + flac.string() + "'"),
            "0\n");
}

TEST(RenderEnd, AResampledSoundFileRefusesAPipe) {
  const fs::path fifo = Dir() / "pipe";
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const char* option : {"--flac", "--wav"}) {
    RunResult r = RunSong({option, fifo.string(), "--rate", "44100"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.stderr_text.find("is not a file"), std::string::npos) << r.stderr_text;
  }
}

TEST(RenderEnd, WavAtAStandardRate) {
  const fs::path wav = Dir() / "rate.wav", exact = Dir() / "exact-rate.wav";
  ASSERT_EQ(RunSong({"--wav", exact.string()}).exit_code, 0);
  RunResult r = RunSong({"--wav", wav.string(), "--rate", "48000"});
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  std::ifstream in(wav, std::ios::binary);
  char header[44] = {};
  in.read(header, sizeof header);
  uint32_t rate = 0;
  std::memcpy(&rate, header + 24, 4);
  EXPECT_EQ(rate, 48000u);
  EXPECT_NEAR(double(fs::file_size(wav) - 44) / 4 / 48000, WavSeconds(exact), 0.001);
}

uint32_t WavRate(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char header[28] = {};
  in.read(header, sizeof header);
  uint32_t rate = 0;
  std::memcpy(&rate, header + 24, 4);
  return rate;
}

// A file per channel of the song, at the mix's rate and of its length; without a song or
// a channel number in the pattern there is nothing to write.
TEST(RenderEnd, StemsAreWrittenAsTheMixIs) {
  for (const char* rate : {"0", "48000"}) {
    SCOPED_TRACE(rate);
    const fs::path mix = Dir() / "mix.wav";
    std::vector<std::string> words = {"--wav", mix.string(), "--stems",
                                      (Dir() / "stem%c.wav").string()};
    if (std::string(rate) != "0") words.insert(words.end(), {"--rate", rate});
    for (int c = 1; c <= 5; ++c) fs::remove(Dir() / ("stem" + std::to_string(c) + ".wav"));
    RunResult r = RunSong(words);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    for (int c = 1; c <= 4; ++c) {
      const fs::path stem = Dir() / ("stem" + std::to_string(c) + ".wav");
      ASSERT_TRUE(fs::exists(stem)) << stem;
      EXPECT_EQ(WavRate(stem), WavRate(mix));
      EXPECT_EQ(fs::file_size(stem), fs::file_size(mix));
    }
    EXPECT_FALSE(fs::exists(Dir() / "stem5.wav"));
  }
  // Alone, the stems are a recording too: the looping song ends after its pass.
  EXPECT_EQ(RunSong({"--stems", (Dir() / "alone%c.wav").string()}).exit_code, 0);
  RunResult no_channel = RunSong({"--stems", (Dir() / "stem.wav").string()});
  EXPECT_EQ(no_channel.exit_code, 2);
  EXPECT_NE(no_channel.stderr_text.find("%c"), std::string::npos) << no_channel.stderr_text;
  RunContext context;
  context.program_dir = QVMOD_BUILD_DIR;
  RunResult no_song =
      HeadlessRun({"--stems", (Dir() / "stem%c.wav").string(), "--time-limit", "3"}, context);
  EXPECT_EQ(no_song.exit_code, 2);
  EXPECT_NE(no_song.stderr_text.find("--stems"), std::string::npos) << no_song.stderr_text;
}

}  // namespace
}  // namespace host
