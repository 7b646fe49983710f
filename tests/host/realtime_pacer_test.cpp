#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "host/run/realtime_pacer.h"

namespace host {
namespace {

constexpr pc::Time kLead = pc::Seconds(0.015);

// A device that plays 10 ms for every wait of the pacer, heard 5 ms later.
struct FakeWorld : KeySource, PlaybackClock {
  pc::Time played = 0;
  std::vector<std::chrono::nanoseconds> waits;
  void Wait(std::chrono::nanoseconds up_to) override {
    waits.push_back(up_to);
    if (up_to.count() > 0) played += pc::Seconds(0.010);
  }
  pc::Time Played() override { return played; }
  pc::Time Heard() override {
    return played > pc::Seconds(0.005) ? played - pc::Seconds(0.005) : 0;
  }
  pc::Time Lead() override { return kLead; }
};

struct ShownTimes : Display {
  std::vector<pc::Time> shown;
  void Refresh() override {}
  void Show(pc::Time heard) override { shown.push_back(heard); }
};

TEST(RealTimePacer, WaitsUntilTheDeviceHasPlayedWithinTheLead) {
  FakeWorld world;
  NoDisplay display;
  RealTimePacer pacer(&world, &world, &display);
  pacer.Pace(kLead, false);  // exactly the lead ahead: no wait
  ASSERT_EQ(world.waits.size(), 1u);
  EXPECT_EQ(world.waits[0].count(), 0);  // keys are taken on every pace

  world.waits.clear();
  pacer.Pace(kLead + pc::Seconds(0.025), false);
  // 25 ms ahead: three waits while 10 ms are played at a time, each up to the next frame,
  // as the device does not say when it plays.
  ASSERT_EQ(world.waits.size(), 3u);
  for (auto wait : world.waits) {
    EXPECT_GT(wait, std::chrono::milliseconds(0));
    EXPECT_LE(wait, kShowPeriod);
  }
  EXPECT_EQ(world.played, pc::Seconds(0.030));
}

TEST(RealTimePacer, TheUserBreakEndsTheWait) {
  FakeWorld world;
  NoDisplay display;
  RealTimePacer pacer(&world, &world, &display);
  pc::ResetClock();
  pc::RequestUserBreak();
  pacer.Pace(pc::Seconds(10), false);
  EXPECT_EQ(world.waits.size(), 1u);
  pc::ResetClock();
}

// A device that never plays does not hold the run for long.
TEST(RealTimePacer, AStalledDeviceDoesNotStopTheRun) {
  struct Stalled : KeySource, PlaybackClock {
    void Wait(std::chrono::nanoseconds up_to) override {
      std::this_thread::sleep_for(std::min(up_to, std::chrono::nanoseconds(20'000'000)));
    }
    pc::Time Played() override { return 0; }
    pc::Time Heard() override { return 0; }
    pc::Time Lead() override { return kLead; }
  } stalled;
  NoDisplay display;
  RealTimePacer pacer(&stalled, &stalled, &display);
  auto start = std::chrono::steady_clock::now();
  pacer.Pace(pc::Seconds(60), false);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A device that takes its sound a buffer at a time tells when it takes the next: the pacer
// wakes just after that, however far ahead the PC is, and only briefly while it is late.
// Another is looked at a display frame later.
TEST(RealTimePacer, WakesJustAfterTheDevicesNextTake) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    std::optional<milliseconds> next_take_in;
    double ahead_ms, wait_ms;
  } cases[] = {
      {"a take sooner than the time ahead", milliseconds(3), 25, 3.5},
      {"a take later than the time ahead", milliseconds(8), 5, 8.5},
      {"a take overdue", milliseconds(-2), 25, 1},
      {"no take known: at the next frame", std::nullopt, 25, 33},
  };
  for (const Case& c : cases) {
    struct Device : FakeWorld {
      std::optional<milliseconds> next_take_in;
      std::optional<std::chrono::steady_clock::time_point> NextChange() override {
        if (!next_take_in) return std::nullopt;
        return std::chrono::steady_clock::now() + *next_take_in;
      }
      void Wait(std::chrono::nanoseconds up_to) override {
        waits.push_back(up_to);
        played += pc::Seconds(1);  // everything played: one wait only
      }
    } device;
    device.next_take_in = c.next_take_in;
    NoDisplay display;
    RealTimePacer pacer(&device, &device, &display);
    pacer.Pace(kLead + pc::Seconds(c.ahead_ms / 1000), false);
    ASSERT_EQ(device.waits.size(), 1u) << c.what;
    EXPECT_NEAR(double(device.waits[0].count()) / 1e6, c.wait_ms, 0.2) << c.what;
  }
}

// While the PC waits for the device, the display shows what is heard, a frame at a time.
TEST(RealTimePacer, ShowsWhatIsHeardWhileItWaits) {
  struct SlowWorld : FakeWorld {
    void Wait(std::chrono::nanoseconds up_to) override {
      std::this_thread::sleep_for(up_to);
      FakeWorld::Wait(up_to);
    }
  } world;
  ShownTimes display;
  RealTimePacer pacer(&world, &world, &display);
  pacer.Pace(kLead + pc::Seconds(0.100), false);
  // 100 ms of waiting at a frame every 33 ms; the first at once, when nothing is heard yet.
  ASSERT_GE(display.shown.size(), 3u);
  EXPECT_EQ(display.shown[0], 0u);
  for (size_t i = 1; i < display.shown.size(); ++i) {
    EXPECT_GT(display.shown[i], display.shown[i - 1]);
    EXPECT_EQ((display.shown[i] + pc::Seconds(0.005)) % pc::Seconds(0.010), 0u)
        << "not a time heard";
  }
}

// While the program is busy and silent, the PC runs on at once where the device lets its
// silence go unheard; a device that cannot, or sound in it, is paced as ever.
TEST(RealTimePacer, ABusyProgramIsNotWaitedForWhenItsSilenceCanBeSkipped) {
  struct Case {
    const char* what;
    bool busy, skips;
    bool waits;
  } cases[] = {
      {"busy, skipped", true, true, false},
      {"busy, not skipped", true, false, true},
      {"waiting for the user", false, true, true},
  };
  for (const Case& c : cases) {
    struct Skipper : FakeWorld {
      bool skips = false;
      int skipped = 0;
      bool SkipSilence() override {
        skipped += skips;
        return skips;
      }
    } world;
    world.skips = c.skips;
    ShownTimes display;
    RealTimePacer pacer(&world, &world, &display);
    pc::Time now = kLead + pc::Seconds(0.5);
    pacer.Pace(now, c.busy);
    EXPECT_EQ(world.waits.size() > 1, c.waits) << c.what;
    EXPECT_EQ(world.skipped, c.busy && c.skips ? 1 : 0) << c.what;
    ASSERT_FALSE(display.shown.empty()) << c.what;
    // A busy PC's present is shown: nothing of it is heard.
    if (c.busy && c.skips) {
      EXPECT_EQ(display.shown[0], now) << c.what;
    }
  }
}

// Left while paused, by Alt-X (Stop), n or the user break: the hold ends at once and the
// device stays silent; the wall clock, not the held device, paces what is left of the run,
// and no pause holds the program again while it ends.
TEST(RealTimePacer, LeavingWhilePausedEndsTheHoldAndKeepsTheDeviceSilent) {
  struct Case {
    const char* what;
    void (*leave)(HostControl&);
  } cases[] = {
      {"Alt-X", [](HostControl& c) { c.Quit(); }},
      {"n", [](HostControl& c) { c.Step(ListStep::kNext); }},
      {"the user break", [](HostControl&) { pc::RequestUserBreak(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct Held : FakeWorld {
      HostControl* control = nullptr;
      void (*leave)(HostControl&) = nullptr;
      std::vector<bool> holds;
      int paused_waits = 0, looks = 0;
      void Hold(bool on) override { holds.push_back(on); }
      void Wait(std::chrono::nanoseconds up_to) override {
        if (control->Paused() && ++paused_waits == 3) leave(*control);
        if (!holds.empty() && !holds.back()) FakeWorld::Wait(up_to);
      }
      pc::Time Played() override {
        ++looks;
        return FakeWorld::Played();
      }
    } world;
    HostControl control(true);
    struct : Display {
      int holds = 0;
      void Refresh() override {}
      void Show(pc::Time) override {}
      void SetPaused(bool on) override { holds += on; }
    } display;
    world.control = &control;
    world.leave = c.leave;
    pc::ResetClock();
    RealTimePacer pacer(&world, &world, &display, &control);
    control.SetPaused(true);
    pacer.Pace(0, false);
    EXPECT_EQ(world.paused_waits, 3) << "the hold ended as the song was left";
    EXPECT_EQ(world.holds, std::vector<bool>{true}) << "the device played again";
    EXPECT_FALSE(control.Paused());
    world.looks = 0;
    pacer.Pace(pc::Seconds(0.020), false);
    EXPECT_EQ(world.looks, 0) << "paced by a device that plays nothing";
    // Space while the program ends, the user break taken by then: nothing holds it.
    pc::ResetClock();
    control.SetPaused(true);
    pacer.Pace(pc::Seconds(0.040), false);
    EXPECT_EQ(display.holds, 1) << "held again while ending";
  }
  pc::ResetClock();
}

}  // namespace
}  // namespace host
