#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/core/clock.h"
#include "platform/core/machine.h"
#include "platform/core/ports.h"
#include "platform/devices/gf1/gf1.h"
#include "platform/gf1_test_card.h"

namespace {

using namespace gf1test;

constexpr double kRate32 = 617400.0 / 32;  // 19293.75 Hz

class Gf1Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Boot(pc::MachineSettings{});
    pc::TheGf1()->SetSink(&cap);
    RunChip(32);
  }
  void TearDown() override { pc::TheGf1()->SetSink(nullptr); }

  void Upload(uint32_t at, const std::vector<int8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) Poke(at + uint32_t(i), uint8_t(bytes[i]));
  }
  // Voice v plays from start to end (the last byte), looping or not.
  void Start(uint8_t v, uint32_t start, uint32_t end, uint16_t freq, bool loop,
             uint16_t volume = 0xFFF0, uint8_t pan = 0) {
    Voice(v);
    Reg16(0x09, volume);
    Reg8(0x0C, pan);
    Address(0x02, start);
    Address(0x04, end);
    Address(0x0A, start);
    Reg16(0x01, freq);
    Reg8(0x00, loop ? 0x08 : 0x00);
    cap.Clear();
  }
  void Play(double seconds) {
    pc::WaitUntil(pc::Now() + pc::Seconds(seconds));
    pc::TheGf1()->RenderToNow();
  }

  Capture cap;
};

std::vector<int8_t> Sine(int length, double amplitude = 100) {
  std::vector<int8_t> s(length);
  for (int i = 0; i < length; ++i)
    s[i] = int8_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * (i + 0.3) / length)));
  return s;
}

// Mean period in frames between rising zero crossings, each placed by interpolation.
double PeriodFrames(const std::vector<int16_t>& s) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      double at = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings > 1 ? (last - first) / (crossings - 1) : 0;
}

TEST_F(Gf1Sound, LoopedSamplePlaysAtThePitchItsFrequencyControlImplies) {
  struct Case {
    int length;
    uint16_t freq;
    double hz;
  } cases[] = {
      {64, 0x0400, kRate32 / 64},        // the single-cycle case: one byte per frame
      {64, 0x0200, kRate32 / 128},       // half a byte per frame
      {64, 0x0600, kRate32 * 1.5 / 64},  // fractional positions, interpolated
      {100, 0x0A3E, kRate32 * (0x0A3E >> 1) / 512.0 / 100},
  };
  for (const Case& c : cases) {
    Upload(0x1000, Sine(c.length));
    Start(0, 0x1000, 0x1000 + c.length - 1, c.freq, true);
    Play(0.5);
    double hz = kRate32 / PeriodFrames(cap.left);
    EXPECT_NEAR(hz, c.hz, c.hz * 0.001) << c.length << " " << c.freq;
  }
}

TEST_F(Gf1Sound, OneShotPlaysItsLastByteAndStops) {
  std::vector<int8_t> ramp;
  for (int i = 1; i <= 20; ++i) ramp.push_back(int8_t(i * 5));
  Upload(0x2000, ramp);
  Poke(0x2000 + 20, 0x7F);  // past the end: must never sound
  Start(0, 0x2000, 0x2000 + 19, 0x0400, false);
  Play(0.01);
  const double k = 64 * 0.998046875;  // one sample unit at FFF0h, pan hard left
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(cap.left[i], ramp[i] * k, 1.0) << i;
  for (size_t i = 20; i < cap.left.size(); ++i) ASSERT_NEAR(cap.left[i], 100 * k, 1.0) << i;
  EXPECT_EQ(Read8(0x80) & 0x01, 0x01);
  EXPECT_EQ((uint32_t(Read16(0x8A)) << 7) | (Read16(0x8B) >> 9), 0x2000u + 19);
}

TEST_F(Gf1Sound, LoopFromLToLPlus2nMinus1RepeatsEvery2nBytes) {
  const int n = 8;
  std::vector<int8_t> bytes;
  for (int i = 0; i < 2 * n; ++i) bytes.push_back(int8_t(i * 7 - 50));
  Upload(0x3000, bytes);
  struct {
    uint16_t freq;
    size_t period;
  } cases[] = {{0x0400, 2 * n}, {0x0200, 4 * n}};
  for (auto c : cases) {
    Start(0, 0x3000, 0x3000 + 2 * n - 1, c.freq, true);
    Play(0.05);
    ASSERT_GT(cap.left.size(), 20 * c.period);
    for (size_t i = 0; i + c.period < cap.left.size(); ++i)
      ASSERT_EQ(cap.left[i], cap.left[i + c.period]) << i;
    EXPECT_NE(cap.left[0], cap.left[c.period / 2]);
  }
}

// The byte after the memory's last one is its first: a loop at the top interpolates towards
// address 0, as the same loop elsewhere does towards the byte after its end.
TEST_F(Gf1Sound, ALoopAtTheTopOfMemoryInterpolatesTowardsAddressZero) {
  std::vector<int8_t> bytes;
  for (int i = 0; i < 16; ++i) bytes.push_back(int8_t(i * 13 - 90));
  const uint32_t top = 0x100000 - 16, middle = 0x40000;
  Upload(top, bytes);
  Upload(middle, bytes);
  Poke(0, 77);
  Poke(middle + 16, 77);
  std::vector<int16_t> heard[2];
  const uint32_t starts[2] = {top, middle};
  for (int k = 0; k < 2; ++k) {
    Start(0, starts[k], starts[k] + 15, 0x0180, true);
    Play(0.05);
    heard[k] = cap.left;
  }
  ASSERT_GT(heard[0].size(), 500u);
  heard[1].resize(heard[0].size());
  EXPECT_EQ(heard[0], heard[1]);
}

TEST_F(Gf1Sound, AVoiceStoppedWithBit1ReadsBackStoppedAndHoldsItsPlace) {
  Upload(0x1000, Sine(64));
  Start(2, 0x1000, 0x1000 + 63, 0x0400, true);
  Play(0.001);
  Reg8(0x00, 0x02 | 0x08);
  EXPECT_EQ(Read8(0x80) & 0x03, 0x03);
  uint16_t low = Read16(0x8B);
  Play(0.01);
  EXPECT_EQ(Read16(0x8B), low);
}

TEST_F(Gf1Sound, VolumeFFF0AgainstB000Is30dB) {
  Upload(0x1000, Sine(64));
  Start(0, 0x1000, 0x1000 + 63, 0x0400, true, 0xFFF0);
  Play(0.2);
  double loud = Rms(cap.left);
  Start(0, 0x1000, 0x1000 + 63, 0x0400, true, 0xB000);
  Play(0.2);
  double soft = Rms(cap.left);
  EXPECT_NEAR(20 * std::log10(loud / soft), 30.0, 0.5);
}

TEST_F(Gf1Sound, PanSplitsPowerAndPan0IsSilentOnTheRight) {
  Upload(0x1000, Sine(64));
  Start(0, 0x1000, 0x1000 + 63, 0x0400, true, 0xFFF0, 0);
  Play(0.1);
  EXPECT_GT(Rms(cap.left), 3000);
  EXPECT_EQ(Rms(cap.right), 0);
  Start(0, 0x1000, 0x1000 + 63, 0x0400, true, 0xFFF0, 15);
  Play(0.1);
  EXPECT_EQ(Rms(cap.left), 0);
  double full = Rms(cap.right);
  Start(0, 0x1000, 0x1000 + 63, 0x0400, true, 0xFFF0, 5);
  Play(0.1);
  double l = Rms(cap.left) / full, r = Rms(cap.right) / full;
  EXPECT_NEAR(l * l + r * r, 1.0, 0.01);
  EXPECT_NEAR(r * r, 5.0 / 15, 0.01);
}

TEST_F(Gf1Sound, LineOutOffAndResetAreSilent) {
  Upload(0x1000, Sine(64));
  Start(0, 0x1000, 0x1000 + 63, 0x0400, true);
  pc::OutB(P, 0x0A);  // line out off
  cap.Clear();
  Play(0.05);
  EXPECT_EQ(Rms(cap.left), 0);
  pc::OutB(P, 0x08);
  cap.Clear();
  Play(0.05);
  EXPECT_GT(Rms(cap.left), 1000);
  Reg8(0x4C, 0x00);  // held in reset
  cap.Clear();
  Play(0.05);
  EXPECT_EQ(Rms(cap.left), 0);
}

TEST_F(Gf1Sound, MixSaturatesInsteadOfWrapping) {
  struct Case {
    int8_t sample;
    int16_t clipped;
  };
  for (Case c : {Case{127, 32767}, Case{-128, -32768}}) {
    SCOPED_TRACE(int(c.sample));
    Upload(0x1000, std::vector<int8_t>(16, c.sample));
    // In the middle, where each side takes about 0.7 of the voice.
    for (uint8_t v = 0; v < 8; ++v) Start(v, 0x1000, 0x100F, 0x0400, true, 0xFFF0, 7);
    Play(0.01);
    ASSERT_FALSE(cap.left.empty());
    for (int16_t s : cap.left) ASSERT_EQ(s, c.clipped);
    for (int16_t s : cap.right) ASSERT_EQ(s, c.clipped);
  }
}

// A write lands on the first frame whose time is not before it.
TEST_F(Gf1Sound, ARegisterWriteLandsOnTheFrameItBelongsTo) {
  pc::Time base = 0, written = 0;
  pc::SetPortTrace([&](const pc::PortAccess& a) {
    if (a.write && a.port == P + 0x105 && a.value == 0xDF) base = a.time;
    if (a.write && a.word && a.port == P + 0x104 && a.value == 0x0000) written = a.time;
  });
  Reg8(0x0E, 0xDE);
  Reg8(0x0E, 0xDF);  // the frame clock starts again here
  Capture all;
  pc::TheGf1()->SetSink(&all);
  Upload(0x1000, std::vector<int8_t>(16, 100));
  Start(0, 0x1000, 0x100F, 0x0400, true);
  pc::WaitUntil(pc::Now() + pc::Micros(777));
  Reg16(0x09, 0x0000);
  Play(0.01);
  pc::SetPortTrace({});
  double per_frame = 32.0 / 617400 * double(pc::kUnitsPerSecond);
  size_t first_silent = size_t(std::ceil(double(written - base) / per_frame));
  ASSERT_GT(all.left.size(), first_silent);
  EXPECT_GT(all.left[first_silent - 1], 1000);
  EXPECT_EQ(all.left[first_silent], 0);
}

// The card renders lazily and skips the render where an access can neither see nor change
// what the frames before it make: the control bytes read, and the sound, are the same as
// when every read comes after a render (a position read always renders first).
TEST_F(Gf1Sound, ControlReadsSeeTheFramesBeforeThemRenderedOrNot) {
  struct Case {
    const char* what;
    uint8_t control, ramp_control;
  } cases[] = {
      {"forward loop", 0x08, 0x03},
      {"loop both ways", 0x18, 0x03},
      {"one shot", 0x00, 0x03},
      {"one shot rolling over", 0x00, 0x07},
      {"loop with its ramp running", 0x08, 0x00},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> seen[2];
    std::vector<int16_t> sound[2];
    for (int forced = 0; forced < 2; ++forced) {
      SetUp();  // both runs from the same power-on, so their frames fall alike
      auto touch = [&] {
        Voice(0);
        if (forced)
          Read16(0x8A);
        else
          Voice(0), Voice(0);  // the same time spent, with no render
      };
      Upload(0x1000, Sine(24));
      Start(0, 0x1000, 0x1000 + (c.control & 0x08 ? 23 : 400), 0x0C00, false, 0x8000);
      Reg8(0x06, 0x3F);
      Reg8(0x07, 0x10);
      Reg8(0x08, 0xF0);
      pc::WaitUntil(pc::Now() + pc::Micros(300));  // frames due when the ramp starts
      touch();
      Reg8(0x0D, c.ramp_control);
      Reg8(0x00, c.control);
      for (int i = 0; i < 300; ++i) {
        pc::WaitUntil(pc::Now() + pc::Micros(53));
        touch();
        seen[forced].push_back(Read8(0x80));
        touch();
        uint8_t ramp = Read8(0x8D);
        seen[forced].push_back(ramp);
        touch();
        Reg8(0x0D, uint8_t((ramp | 0x03) & 0xDF));  // the player's ramp stop
      }
      Play(0.001);
      sound[forced] = cap.left;
    }
    EXPECT_EQ(seen[0], seen[1]) << c.what;
    EXPECT_EQ(sound[0], sound[1]) << c.what;
  }
}

// Sound made on the mixing thread is the sound made in place, frame for frame: across loops
// one way and both ways, a ramp, a one-shot's end, a change of voice count, and card
// memory rewritten while earlier frames may not be made yet.
TEST_F(Gf1Sound, TheMixingThreadMakesTheSameFrames) {
  Capture made[2];
  uint8_t control[2] = {};
  for (int on_thread = 0; on_thread < 2; ++on_thread) {
    SetUp();
    if (on_thread)
      pc::TheGf1()->SetSinkOnThread(&made[1]);
    else
      pc::TheGf1()->SetSink(&made[0]);
    Upload(0x1000, Sine(64));
    Upload(0x2000, Sine(300, 60));
    Start(0, 0x1000, 0x103F, 0x0C00, true, 0xC000, 3);
    Reg8(0x00, 0x18);  // both ways
    Start(2, 0x1000, 0x101F, 0x3A00, true, 0xB800,
          9);          // a short loop, passed on nearly every frame
    Reg8(0x00, 0x28);  // with its interrupt flagged
    Start(1, 0x2000, 0x212B, 0x0700, false, 0xF000, 12);
    Reg8(0x06, 0x05);
    Reg8(0x07, 0x40);
    Reg8(0x08, 0xF0);
    Reg8(0x0D, 0x00);  // ramp up
    Play(0.05);
    Upload(0x1000, Sine(64, 20));
    Play(0.05);
    RunChip(14);
    Play(0.5);
    Voice(2);
    control[on_thread] = Read8(0x80);
    pc::TheGf1()->SetSink(nullptr);
  }
  EXPECT_EQ(control[0], control[1]);
  EXPECT_EQ(control[0] & 0x80, 0x80);  // the loop's end flagged its interrupt
  ASSERT_GT(made[0].left.size(), 20000u);
  EXPECT_EQ(made[0].left, made[1].left);
  EXPECT_EQ(made[0].right, made[1].right);
  EXPECT_EQ(made[0].voices, made[1].voices);
}

// A sink that also takes the frames of some voices of their own.
struct StemCapture : Capture {
  uint32_t own = 0;
  std::vector<Capture> stems = std::vector<Capture>(32);
  uint32_t OwnVoices() const override { return own; }
  void TakeVoiceFrames(unsigned voice, const int16_t* lr, size_t frames, unsigned v) override {
    stems[voice].TakeFrames(lr, frames, v);
  }
};

// Each voice of its own, as the mixer makes it, adds up to the mix, which stays as it is
// without them, in place and on the mixing thread; a voice that never sounds gives silence.
TEST_F(Gf1Sound, VoicesOfTheirOwnAddUpToTheMixWhichStaysAsItWas) {
  StemCapture made[3];
  for (int run = 0; run < 3; ++run) {
    SetUp();
    made[run].own = run == 0 ? 0 : 0b100111;
    if (run == 2)
      pc::TheGf1()->SetSinkOnThread(&made[run]);
    else
      pc::TheGf1()->SetSink(&made[run]);
    Upload(0x1000, Sine(64));
    Upload(0x2000, Sine(300, 60));
    Start(0, 0x1000, 0x103F, 0x0C00, true, 0xC000, 3);
    Start(2, 0x1000, 0x101F, 0x3A00, true, 0xB800, 9);
    Start(1, 0x2000, 0x212B, 0x0700, false, 0xE000, 12);
    Reg8(0x06, 0x05);
    Reg8(0x07, 0x40);
    Reg8(0x08, 0xE0);
    Reg8(0x0D, 0x00);  // ramp up
    Play(0.05);
    Upload(0x1000, Sine(64, 20));
    Play(0.05);
    RunChip(14);
    Play(0.3);
    pc::TheGf1()->SetSink(nullptr);
  }
  const Capture& mix = made[0];
  ASSERT_GT(mix.left.size(), 10000u);
  for (int run = 1; run < 3; ++run) {
    SCOPED_TRACE(run == 1 ? "in place" : "on the thread");
    const StemCapture& m = made[run];
    EXPECT_EQ(m.left, mix.left);
    EXPECT_EQ(m.right, mix.right);
    EXPECT_EQ(m.voices, mix.voices);
    for (unsigned v : {0u, 1u, 2u, 5u}) {
      ASSERT_EQ(m.stems[v].left.size(), mix.left.size()) << "voice " << v;
      EXPECT_EQ(m.stems[v].voices, mix.voices);
    }
    EXPECT_TRUE(m.stems[3].left.empty());
    EXPECT_GT(Rms(m.stems[1].right), 20);
    EXPECT_EQ(Rms(m.stems[5].left) + Rms(m.stems[5].right), 0);
    size_t differ = 0;
    for (size_t i = 0; i < mix.left.size(); ++i) {
      differ += m.stems[0].left[i] + m.stems[1].left[i] + m.stems[2].left[i] != mix.left[i];
      differ += m.stems[0].right[i] + m.stems[1].right[i] + m.stems[2].right[i] != mix.right[i];
    }
    EXPECT_EQ(differ, 0u);
  }
}

}  // namespace
