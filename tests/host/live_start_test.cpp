// Real-time runs of the program in-process, on a device of the test's own that plays as
// fast as the pacer waits for it: when the run keeps pace, and what it sends.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/files/wav_writer.h"
#include "host/run/headless_run.h"
#include "host/run/pc_run.h"
#include "host/run/realtime_pacer.h"
#include "platform/core/machine.h"
#include "support/test_files.h"

namespace host {
namespace {

constexpr pc::Time kLead = pc::Seconds(0.1);

// Records the card's frames as the run sends them, in a WAV file as a headless run writes
// it, and plays what the pacer waits for at once. Every wait is noted with the PC's time.
struct RecordingDevice : AudioOutput, PlaybackClock, KeySource {
  WavWriter sent;
  pc::Time made = 0, played = 0, skipped = 0;
  double first_sound = -1;      // seconds
  std::vector<pc::Time> waits;  // the PC's time at each wait
  void TakeFrames(const int16_t* lr, size_t frames, unsigned voices) override {
    for (size_t i = 0; i < 2 * frames && first_sound < 0; ++i) {
      if (lr[i] != 0) first_sound = pc::ToSeconds(made) + double(i / 2) * voices / pc::kGf1VoiceHz;
    }
    sent.TakeFrames(lr, frames, voices);
    made += pc::Time(double(frames) * voices * double(pc::kUnitsPerSecond) / pc::kGf1VoiceHz);
  }
  void Finish() override { sent.Finish(); }
  pc::Time Played() override { return played; }
  pc::Time Heard() override { return played; }
  pc::Time Lead() override { return kLead; }
  bool SkipSilence() override {
    skipped += made - played;
    played = made;
    return true;
  }
  void Wait(std::chrono::nanoseconds up_to) override {
    if (pause && pc::Now() >= pause_at && !pause->Paused() && paused_waits.empty())
      pause->SetPaused(true);
    if (pause && pause->Paused()) {
      paused_waits.push_back(pc::Now());
      if (paused_waits.size() == 50) pause->SetPaused(false);
      return;
    }
    if (up_to.count() <= 0) return;
    waits.push_back(pc::Now());
    played = made;
  }
  void Hold(bool on) override { holds.push_back(on); }

  // Paused from pause_at for 50 waits, when pause is set.
  HostControl* pause = nullptr;
  pc::Time pause_at = 0;
  std::vector<pc::Time> paused_waits;
  std::vector<bool> holds;
};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Song() { return std::string(QVMOD_BUILD_DIR) + "/DEMO.MOD"; }

RunContext Context() {
  RunContext context;
  context.program_dir = QVMOD_BUILD_DIR;
  return context;
}

void RealTime(const std::vector<std::string>& words, RecordingDevice& device) {
  Options options;
  std::string error;
  ASSERT_TRUE(ParseOptions(words, options, error)) << error;
  NoDisplay display;
  RealTimePacer pacer(&device, &device, &display, device.pause);
  std::string notes;
  bool output_failed = false;
  ASSERT_TRUE(RunOnPc(options, Context(), {&display, &device, &pacer}, notes, output_failed))
      << notes;
  EXPECT_FALSE(output_failed);
  pc::PowerOff();
}

std::string HeadlessWav() {
  auto wav = testsupport::TestFilesDir() / "live-start.wav";
  RunResult headless = HeadlessRun(
      {"--whole-run", "--time-limit=3", "--loops", "0", "--wav", wav.string(), Song()}, Context());
  EXPECT_EQ(headless.exit_code, 255);
  return ReadAll(wav);
}

// Start-up and loading are not waited for; from the song's first note on, the run keeps
// pace. What the card sends is the headless run's sound, sample for sample.
TEST(LiveStart, TheSongStartsAtOnceAndItsSoundIsTheHeadlessOne) {
  RecordingDevice device;
  auto recorded = testsupport::TestFilesDir() / "live-start-sent.wav";
  ASSERT_TRUE(device.sent.Open(recorded.string()));
  RealTime({"--time-limit=3", Song()}, device);
  ASSERT_GE(device.first_sound, 0);
  ASSERT_FALSE(device.waits.empty());
  double first_sound = device.first_sound, first_wait = pc::ToSeconds(device.waits.front());
  EXPECT_GT(first_sound, 0.4) << "the start-up and load take the PC this long";
  EXPECT_GE(first_wait, first_sound - pc::ToSeconds(kRefreshPeriod))
      << "the start-up was waited for";
  EXPECT_GT(pc::ToSeconds(device.skipped), first_sound - 0.05);
  EXPECT_GE(device.waits.size(), 18u) << "the song was not paced";

  std::string made = HeadlessWav(), sent = ReadAll(recorded);
  EXPECT_GT(made.size(), 44u + 4 * 19294 * 2);
  EXPECT_TRUE(made == sent) << "the real-time run's card output differs from the headless run's";
}

// While paused the PC's clock stands still and the device holds; the card's output is the
// same as without the pause.
TEST(LiveStart, APauseChangesNothingInTheCardsOutput) {
  HostControl control(false);
  RecordingDevice device;
  device.pause = &control;
  device.pause_at = pc::Seconds(1.5);
  auto recorded = testsupport::TestFilesDir() / "live-pause-sent.wav";
  ASSERT_TRUE(device.sent.Open(recorded.string()));
  RealTime({"--time-limit=3", Song()}, device);
  ASSERT_EQ(device.paused_waits.size(), 50u);
  EXPECT_GE(device.paused_waits.front(), pc::Seconds(1.5));
  EXPECT_EQ(device.paused_waits.front(), device.paused_waits.back()) << "the PC's clock went on";
  EXPECT_EQ(device.holds, (std::vector<bool>{true, false}));
  EXPECT_TRUE(HeadlessWav() == ReadAll(recorded)) << "the pause changed the card's output";
}

// The file selector waits for the user: it keeps pace from its first frames on.
TEST(LiveStart, TheFileSelectorKeepsPace) {
  RecordingDevice device;
  RealTime({"--time-limit=3", "--keys", "2:Esc"}, device);
  ASSERT_FALSE(device.waits.empty());
  EXPECT_LT(pc::ToSeconds(device.waits.front()), 0.5);
  EXPECT_LT(pc::ToSeconds(device.skipped), 0.5);
  // Between its first wait and Esc, no more than the lead and a refresh goes by unwaited.
  for (size_t i = 1; i < device.waits.size() && device.waits[i] < pc::Seconds(2); ++i) {
    EXPECT_LE(device.waits[i] - device.waits[i - 1], kLead + 2 * kRefreshPeriod)
        << "at " << pc::ToSeconds(device.waits[i]);
  }
}

}  // namespace
}  // namespace host
