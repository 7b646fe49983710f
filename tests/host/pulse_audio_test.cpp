#if QVMOD_HAVE_PULSE
#include "host/audio/pulse_audio.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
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
