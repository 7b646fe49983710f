#if QVMOD_HAVE_PULSE
#include "host/audio/pulse_audio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/devices/gf1/gf1.h"
#include "support/private_pulse.h"

namespace host {
namespace {

using testsupport::PrivatePulse;

// The server takes what the card made, a request at a time, and plays all of it.
TEST_F(PrivatePulse, PlaysAllTheCardMadeAndHearsItLast) {
  std::string why;
  std::unique_ptr<AudioStream> audio = OpenPulseAudio(why);
  ASSERT_TRUE(audio) << why;
  double card_hz = double(pc::kGf1VoiceHz) / 32;
  size_t frames = size_t(card_hz * 0.5);
  std::vector<int16_t> lr(2 * frames);
  for (size_t i = 0; i < frames; ++i)
    lr[2 * i] = lr[2 * i + 1] = int16_t(8000 * std::sin(double(i) * 0.05));
  for (size_t at = 0; at < frames; at += 500)
    audio->TakeFrames(&lr[2 * at], std::min<size_t>(500, frames - at), 32);
  // A null sink that was idle wakes at its old, long period first.
  for (int i = 0; i < 50 && audio->Played() < pc::Seconds(0.49); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  audio->Finish();
  EXPECT_NEAR(pc::ToSeconds(audio->Played()), 0.5, 0.01);
  EXPECT_LE(audio->Heard(), audio->Played());
  EXPECT_GT(audio->Heard(), pc::Seconds(0.3));
}

// What the null sink plays, recorded from its monitor at the server's rate while `play`
// runs: interleaved left, right. The recording's short latency sets the sink's period, the
// step in which it is known what the sink has played: 2 ms.
std::vector<int16_t> RecordSink(int rate, const std::function<void()>& play) {
  std::string path = ::testing::TempDir() + "/qvmod_pulse_monitor_" + std::to_string(getpid());
  pid_t recorder = fork();
  if (recorder == 0) {
    std::string format = "--rate=" + std::to_string(rate);
    int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    execlp("parec", "parec", "-d", "null.monitor", "--raw", "--format=s16le", "--channels=2",
           format.c_str(), "--latency-msec=2", nullptr);
    _exit(127);
  }
  // Recording once the sink's silence arrives.
  for (int i = 0;
       i < 100 && !(std::filesystem::exists(path) && std::filesystem::file_size(path) > 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  play();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(recorder, SIGTERM);
  waitpid(recorder, nullptr, 0);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::remove(path.c_str());
  std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
  return samples;
}

// Made as a pacer makes it: the card's frames a few milliseconds at a time, no further
// ahead of what the server took than the lead; paused once `pause_at` is heard, for
// `pause`. The card's frames rise steadily, so that where the sound stops and goes on
// again tells how much of it was skipped or played twice.
void PlayARamp(AudioStream& audio, double seconds, double pause_at, double pause) {
  constexpr unsigned kVoices = 14;
  const double card_hz = double(pc::kGf1VoiceHz) / kVoices;
  const size_t frames = size_t(card_hz * seconds), step = size_t(card_hz * 0.005);
  std::vector<int16_t> lr(2 * step);
  bool paused = false;
  for (size_t made = 0; made < frames;) {
    if (!paused && audio.Heard() >= pc::Seconds(pause_at)) {
      audio.Hold(true);
      std::this_thread::sleep_for(std::chrono::duration<double>(pause));
      audio.Hold(false);
      paused = true;
    }
    while (made < frames && pc::Seconds(double(made) / card_hz) < audio.Played() + audio.Lead()) {
      size_t n = std::min(step, frames - made);
      for (size_t i = 0; i < n; ++i)
        lr[2 * i] = lr[2 * i + 1] = int16_t(1000 + 30000 * double(made + i) / double(frames));
      audio.TakeFrames(lr.data(), n, kVoices);
      made += n;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  audio.Finish();
}

// Paused, the sink falls silent at once; resumed, it plays on from the frame after the last
// one heard: across every silence in the recording, the ramp goes on by one frame's rise.
TEST_F(PrivatePulse, APauseIsHeardAtOnceAndNothingIsSkippedOrRepeated) {
  if (testsupport::Shell("command -v parec").empty()) GTEST_SKIP() << "skipped: no parec";
  std::string why;
  std::unique_ptr<AudioStream> audio = OpenPulseAudio(why);
  ASSERT_TRUE(audio) << why;
  const double seconds = 2.0, pause = 0.4;
  std::vector<int16_t> heard =
      RecordSink(audio->Rate(), [&] { PlayARamp(*audio, seconds, 0.8, pause); });
  const double rise = 30000.0 / (seconds * audio->Rate());  // a device frame's
  struct Gap {
    size_t from, frames;
    int16_t before, after;
  };
  std::vector<Gap> gaps;
  size_t first = 0, last = 0;
  bool sounding = false;
  for (size_t f = 0; f < heard.size() / 2; ++f) {
    if (heard[2 * f] == 0) continue;
    if (sounding && f > last + 1)
      gaps.push_back({last + 1, f - last - 1, heard[2 * last], heard[2 * f]});
    if (!sounding) first = f;
    sounding = true;
    last = f;
  }
  ASSERT_TRUE(sounding) << "nothing was heard";
  EXPECT_NEAR(double(heard[2 * last] - heard[2 * first]) / rise, seconds * audio->Rate(),
              0.01 * audio->Rate())
      << "the ramp was heard from its start to its end";
  bool paused = false;
  for (const Gap& gap : gaps) {
    SCOPED_TRACE("silence of " + std::to_string(gap.frames) + " frames at frame " +
                 std::to_string(gap.from));
    paused = paused || gap.frames > size_t(0.9 * pause * audio->Rate());
    // Within the sink's period, and a little more for the ramp's steps of a whole unit.
    EXPECT_NEAR(double(gap.after - gap.before) / rise, 1.0, 0.003 * audio->Rate())
        << "frames skipped (more than one) or repeated (below one) across the silence";
  }
  EXPECT_TRUE(paused) << "the pause was not heard as a silence of its length";
}

TEST(PulseAudio, NoServerGivesAReason) {
  setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);
  std::string why;
  EXPECT_FALSE(OpenPulseAudio(why));
  EXPECT_FALSE(why.empty());
  unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace host
#endif
