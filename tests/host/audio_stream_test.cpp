#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "host/audio/audio_stream.h"
#include "platform/devices/gf1/gf1.h"

namespace host {
namespace {

constexpr unsigned kVoices = 14;  // the card at 44100 Hz
constexpr int kRate = 44100;      // no change of rate: what goes in comes out
constexpr size_t kChunk = 441;    // the device takes 10 ms at a time

// The device of the tests: takes when the test says, with nothing in its own buffer.
struct FakeDevice : AudioStream {
  FakeDevice() : AudioStream(kRate, kChunk) {}
  void Stop() override {}
  // A take of `frames`, with the silence a real device plays for what was not made.
  std::vector<float> Pull(size_t frames) {
    std::vector<float> out(2 * frames, 0.0f);
    Take(out.data(), frames, std::chrono::nanoseconds(0));
    return out;
  }
};

std::vector<int16_t> Tone(size_t frames, size_t from) {
  std::vector<int16_t> lr(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    lr[2 * i] = int16_t(9000 * std::sin(0.03 * double(from + i)));
    lr[2 * i + 1] = int16_t(-lr[2 * i]);
  }
  return lr;
}

// The card makes `frames` frames, from frame `from` of the tone on.
void Make(AudioStream& s, size_t frames, size_t from) {
  std::vector<int16_t> lr = Tone(frames, from);
  s.TakeFrames(lr.data(), frames, kVoices);
  s.Played();  // the pacer's look hands the frames on
}

TEST(AudioStream, TheLeadGrowsWhenTheDeviceIsStarvedAndShrinksSlowlyWhenSmooth) {
  FakeDevice device;
  // The PC keeps the device's next take made, and the lead beyond it.
  pc::Time chunk = device.Lead() - kShortestLead;
  EXPECT_NEAR(pc::ToSeconds(chunk), 0.010, 1e-6);
  device.Pull(kChunk);  // before any sound is made: no shortage
  EXPECT_EQ(device.Lead(), chunk + kShortestLead);

  Make(device, kChunk / 2, 0);
  device.Pull(kChunk);  // short
  pc::Time grown = device.Lead();
  EXPECT_GT(grown, chunk + kShortestLead);
  device.Starved();  // the server says it ran dry
  EXPECT_GT(device.Lead(), grown);
  for (int i = 0; i < 10; ++i) device.Starved();
  EXPECT_EQ(device.Lead(), chunk + kLongestLead);

  // Well fed for one and a half smooth spans: a single step back.
  pc::Time longest = device.Lead();
  size_t made = kChunk / 2;
  Make(device, 20 * kChunk, made);
  made += 20 * kChunk;
  for (pc::Time played = 0; played < kSmoothSpan + kSmoothSpan / 2;
       played += pc::Seconds(double(kChunk) / kRate)) {
    device.Pull(kChunk);
    Make(device, kChunk, made);
    made += kChunk;
  }
  EXPECT_EQ(device.Lead(), longest - kShrinkStep);
}

// When the device runs dry, the clock stops where the sound stopped, and the sound goes on
// from there: what was heard is the song with a silence put in, nothing left out.
TEST(AudioStream, TheClockWaitsWhenTheDeviceRunsDryAndTheSoundGoesOnWithTheNextFrame) {
  constexpr size_t kMade = 10 * kChunk;
  FakeDevice smooth, starved;
  Make(smooth, 2 * kMade, 0);
  std::vector<float> expected;
  for (size_t i = 0; i < 2 * kMade / kChunk; ++i) {
    std::vector<float> take = smooth.Pull(kChunk);
    expected.insert(expected.end(), take.begin(), take.end());
  }

  Make(starved, kMade, 0);
  std::vector<float> heard;
  for (size_t i = 0; i < kMade / kChunk + 3; ++i) {  // three takes with nothing there
    std::vector<float> take = starved.Pull(kChunk);
    heard.insert(heard.end(), take.begin(), take.end());
  }
  // What the resampler holds back for its filter waits with the rest.
  pc::Time stopped = starved.Played();
  starved.Pull(kChunk);
  EXPECT_EQ(starved.Played(), stopped) << "the clock went on without sound";
  EXPECT_LT(stopped, pc::Seconds(double(kMade) / kRate) + 1);

  Make(starved, kMade, kMade);
  for (size_t i = 0; i < kMade / kChunk + 3; ++i) {
    std::vector<float> take = starved.Pull(kChunk);
    heard.insert(heard.end(), take.begin(), take.end());
  }
  EXPECT_GT(starved.Played(), stopped);

  // Take the silence out: the smooth run's sound, sample for sample.
  size_t first_gap = 0;
  while (first_gap < heard.size() && !(heard[first_gap] == 0 && heard[first_gap + 1] == 0 &&
                                       first_gap > 2 * kChunk && heard[first_gap + 2] == 0)) {
    first_gap += 2;
  }
  ASSERT_LT(first_gap, heard.size());
  size_t resume = first_gap;
  while (resume < heard.size() && heard[resume] == 0 && heard[resume + 1] == 0) resume += 2;
  std::vector<float> joined(heard.begin(), heard.begin() + ptrdiff_t(first_gap));
  joined.insert(joined.end(), heard.begin() + ptrdiff_t(resume), heard.end());
  size_t n = std::min(joined.size(), expected.size());
  ASSERT_GT(n, 2 * (2 * kMade - 2 * kChunk));
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(joined[i], expected[i]) << "at sample " << i;
}

// With its device gone the stream drops its sound at the wall clock's pace, none of it
// held, so the run keeps time; once the device is back only its takes count again.
TEST(AudioStream, WithoutItsDeviceTheSoundIsDroppedInRealTime) {
  FakeDevice device;
  Make(device, kRate, 0);  // a second made ahead
  device.GoSilent();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  pc::Time taken = device.Played();
  EXPECT_GE(pc::ToSeconds(taken), 0.1);
  EXPECT_LT(pc::ToSeconds(taken), 0.9) << "dropped as time passes, not at once";
  EXPECT_GE(device.Heard(), taken) << "nothing is held";
  device.Resume();
  pc::Time resumed = device.Played();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(device.Played(), resumed);
  device.Pull(kChunk);
  EXPECT_NEAR(pc::ToSeconds(device.Played() - resumed), 0.010, 1e-6);
}

// Silence made while the program is busy is not queued, and its time counts as played at
// once: the sound made next is the next the device takes. Sound is never skipped.
TEST(AudioStream, BusySilenceIsSkippedAndItsTimeCountedAsPlayed) {
  FakeDevice device;
  constexpr size_t kSilent = 20 * kChunk;
  std::vector<int16_t> silence(2 * kSilent, 0);
  device.TakeFrames(silence.data(), kSilent, kVoices);
  EXPECT_TRUE(device.SkipSilence());
  pc::Time skipped =
      pc::Time(double(kSilent) * kVoices * double(pc::kUnitsPerSecond) / pc::kGf1VoiceHz);
  EXPECT_EQ(device.Played(), skipped);

  std::vector<int16_t> tone = Tone(kChunk, 0);
  device.TakeFrames(tone.data(), kChunk, kVoices);
  EXPECT_FALSE(device.SkipSilence()) << "sound was skipped";
  Make(device, 4 * kChunk, kChunk);
  std::vector<float> take = device.Pull(kChunk);
  size_t first_sound = 0;
  while (first_sound < take.size() && take[first_sound] == 0.0f) ++first_sound;
  EXPECT_LT(first_sound, 2 * size_t(16)) << "the skipped silence was queued";
  EXPECT_NEAR(pc::ToSeconds(device.Played()), pc::ToSeconds(skipped) + double(kChunk) / kRate,
              1e-6);
  EXPECT_GE(device.Heard(), skipped);
}

// A pause lets go of what the device held unheard, gives it nothing while paused, and
// plays on from the first frame it let go: the same sound as without the pause.
TEST(AudioStream, APauseLetsTheDevicesBufferGoAndPlaysItAgainAfter) {
  struct Dropping : FakeDevice {
    size_t unheard = 0;
    size_t Drop() override { return unheard; }
  } paused;
  FakeDevice smooth;
  Make(smooth, 20 * kChunk, 0);
  Make(paused, 20 * kChunk, 0);
  std::vector<float> expected, heard;
  for (int i = 0; i < 8; ++i) {
    std::vector<float> take = smooth.Pull(kChunk);
    expected.insert(expected.end(), take.begin(), take.end());
  }
  for (int i = 0; i < 5; ++i) {
    std::vector<float> take = paused.Pull(kChunk);
    heard.insert(heard.end(), take.begin(), take.end());
  }
  pc::Time before = paused.Played();
  paused.unheard = 2 * kChunk;  // the last two takes were still in the device
  paused.Hold(true);
  heard.resize(heard.size() - 2 * 2 * kChunk);
  EXPECT_NEAR(pc::ToSeconds(before - paused.Played()), 2.0 * kChunk / kRate, 1e-6);
  std::vector<float> while_paused = paused.Pull(kChunk);
  EXPECT_TRUE(
      std::all_of(while_paused.begin(), while_paused.end(), [](float f) { return f == 0.0f; }));
  paused.Hold(false);
  for (int i = 0; i < 5; ++i) {
    std::vector<float> take = paused.Pull(kChunk);
    heard.insert(heard.end(), take.begin(), take.end());
  }
  EXPECT_TRUE(heard == expected) << "something was skipped or repeated";
}

}  // namespace
}  // namespace host
