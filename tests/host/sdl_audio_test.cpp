#if QVMOD_HAVE_SDL
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "host/audio/sdl_audio.h"
#include "platform/devices/gf1/gf1.h"

namespace host {
namespace {

class SdlAudioRate : public ::testing::TestWithParam<unsigned> {};

// What the device has played, once it has played everything, is the time the card made.
TEST_P(SdlAudioRate, ResamplesTheCardsRateToTheDevices) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string why;
  std::unique_ptr<AudioStream> audio = OpenSdlAudio(why);
  ASSERT_TRUE(audio) << why;
  unsigned voices = GetParam();
  double card_hz = double(pc::kGf1VoiceHz) / voices;
  size_t frames = size_t(card_hz * 0.25);
  std::vector<int16_t> lr(2 * frames);
  for (size_t i = 0; i < frames; ++i)
    lr[2 * i] = lr[2 * i + 1] = int16_t(8000 * std::sin(i * 0.05));
  for (size_t at = 0; at < frames; at += 500) {
    audio->TakeFrames(&lr[2 * at], std::min<size_t>(500, frames - at), voices);
  }
  audio->Finish();  // lets all that was made be played
  EXPECT_NEAR(pc::ToSeconds(audio->Played()), 0.25, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Voices, SdlAudioRate, ::testing::Values(14u, 32u));

TEST(SdlAudio, NoDeviceGivesAReason) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string why;
  EXPECT_FALSE(OpenSdlAudio(why));
  EXPECT_FALSE(why.empty());
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace host
#endif
