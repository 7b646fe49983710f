/*
 * Runs the whole play loop on a simulated PC and drives it with keyboard scan codes fed at chosen
 * moments of virtual time. A test writes its songs with Song, schedules keys and state readings,
 * and only then calls Run, which returns when the last song is over. Readings taken during the run
 * land in local variables that are checked afterwards; they start at values such as 99, so a
 * reading that never happened fails the test. PlaySongs takes no arguments and gets its input from
 * two globals, which SetUp clears.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "graphics/frame_limiter.h"
#include "input/keyboard.h"
#include "input/timer_services.h"
#include "main/banner.h"
#include "main/play_module.h"
#include "main/text_view.h"
#include "platform/core/clock.h"
#include "platform/core/machine.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/rtl/runtime.h"
#include "player/player_state.h"
#include "song/mod_record.h"
#include "support/mod_writer.h"
#include "support/screen_text.h"
#include "support/test_files.h"
#include "ultrasound/gf1_registers.h"
#include "ultrasound/gus_heap.h"
#include "ultrasound/gus_setup.h"
#include "util/util_start.h"

namespace {

namespace fs = std::filesystem;
using testmod::Cell;

// Make codes as the keyboard sends them; the matching break code has bit 7 set. Digits 1 to 9
// follow each other, so digit d is kDigit1 + d - 1.
constexpr uint8_t kEsc = 0x01, kDigit1 = 0x02, kUp = 0x48, kDown = 0x50, kLeft = 0x4B,
                  kRight = 0x4D, kPgUp = 0x49, kPgDn = 0x51, kPlus = 0x4E, kMinus = 0x4A;

std::vector<std::string> g_songs;  // played one after another
std::function<void()> g_before;    // runs after the modules started

void PlaySongs() {
  UtilStart();
  IODelay();
  GraphicsStart();
  GusHeapStart();
  GusModStart();
  TextViewStart();
  BannerStart();
  PlayModuleStart();
  // Runs after the Start calls and before the first song, so a test can set program state here,
  // such as QuitFlag.
  if (g_before) g_before();
  for (const std::string& s : g_songs) PlayModule(pc::PString<255>(s));
}

// A song that stays on each row for about five seconds, so only the keys move it.
testmod::Mod SlowSong(int positions, int channels = 4) {
  testmod::Mod m;
  m.channels = channels;
  if (channels == 8) m.tag = "8CHN";
  m.song_length = uint8_t(positions);
  m.restart = 0;
  for (int p = 0; p < positions; ++p) {
    m.AddPattern();
    m.orders[p] = uint8_t(p);
    // Speed 255 at the top of each position: 255 ticks of 19 timer interrupts at 1191 clocks make
    // about 4.84 s a row. Restart 0 keeps the song from ending by itself, so a test needs a key to
    // get out.
    m.At(p, 0, 0) = Cell{0, 0, 0xF, 0xFF};
  }
  m.samples[0].length = 500;
  return m;
}

class PlayLoop : public ::testing::Test {
 protected:
  // Some tests call this again for each case, to get an empty folder, a clock back at zero and no
  // songs left from the case before.
  void SetUp() override {
    dir_ = testsupport::TestFilesDir() / "play-loop";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    pc::MachineSettings s;
    s.host_cwd = dir_.string();
    pc::Boot(s);
    g_songs.clear();
    g_before = nullptr;
  }
  void Song(const testmod::Mod& m, const std::string& name = "SONG.MOD") {
    testmod::WriteFile(dir_ / name, m.Bytes());
    g_songs.push_back(name);
  }
  void Press(double t, uint8_t scan) {
    pc::ScheduleAt(pc::Seconds(t), [scan] { pc::TheKeyboardController().Feed(scan); });
  }
  void Release(double t, uint8_t scan) {
    pc::ScheduleAt(pc::Seconds(t),
                   [scan] { pc::TheKeyboardController().Feed(uint8_t(scan | 0x80)); });
  }
  // Down for 40 ms, less than the 50 ms the loop waits after a key, so a tap acts once.
  void Tap(double t, uint8_t scan) {
    Press(t, scan);
    Release(t + 0.04, scan);
  }
  void Hold(double from, double to, uint8_t scan) {
    Press(from, scan);
    Release(to, scan);
  }
  // The check runs in the middle of Run, so what it captures by reference must live until Run
  // returns.
  void At(double t, std::function<void()> check) {
    pc::ScheduleAt(pc::Seconds(t), std::move(check));
  }
  int Run() { return pc::RunProgram(PlaySongs); }
  fs::path dir_;
};

// The keys are held far longer than three positions need, so the loop has to stop at positions 2
// and 0 by itself. Each move also sets the row to 0.
TEST_F(PlayLoop, PositionKeysStopAtTheEndsAndRestartTheRow) {
  Song(SlowSong(3));
  uint16_t at_end = 99, row_end = 99, at_start = 99, row_start = 99;
  Hold(1, 3, kPgDn);
  At(3.5, [&] {
    at_end = OrderPos.Peek();
    row_end = Row.Peek();
  });
  Hold(4, 6, kPgUp);
  At(6.5, [&] {
    at_start = OrderPos.Peek();
    row_start = Row.Peek();
  });
  Hold(7, 8, kPgDn);  // Page Down is tested before Page Up
  Hold(7, 8, kPgUp);
  uint16_t both = 99;
  At(8.5, [&] { both = OrderPos.Peek(); });
  Tap(9, kEsc);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(at_end, 2);
  EXPECT_EQ(row_end, 0);
  EXPECT_EQ(at_start, 0);
  EXPECT_EQ(row_start, 0);
  EXPECT_EQ(both, 2);
  EXPECT_TRUE(CurrentMod.IsNull());
  EXPECT_EQ(Playing, 0);
}

// Holding a key for 4.6 s at one step per 50 ms gives about 92 steps, more than the 62 rows to
// cross. Both holds fit between two of the song's own row changes, which would otherwise shift the
// result by one.
TEST_F(PlayLoop, RowKeysStopAtRows62And0AndUpWinsOverDown) {
  Song(SlowSong(1));
  uint16_t low = 99, high = 99, both = 99;
  // The song itself moves on a row at 0.11 s and at 4.95 s, 9.79 s, ...
  Hold(0.2, 4.8, kDown);
  At(4.8, [&] { high = Row.Peek(); });
  Hold(5, 9.6, kUp);
  At(9.6, [&] { low = Row.Peek(); });
  Tap(10, kDown);
  Tap(10.2, kDown);
  Hold(10.5, 11, kDown);
  Hold(10.5, 11, kUp);
  At(11.1, [&] { both = Row.Peek(); });
  Tap(11.5, kEsc);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(high, 62);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(both, 0);  // two taps down, then up is tested first
}

// Four channels are shown at a time, so an 8-channel song can move its first shown channel up to 4
// and a 4-channel song cannot move at all.
TEST_F(PlayLoop, LeftAndRightMoveTheShownChannelsWithinTheSong) {
  struct Case {
    int channels;
    uint8_t after_right, after_left;
  } cases[] = {{4, 0, 0}, {8, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    SetUp();
    Song(SlowSong(1, c.channels));
    uint8_t right = 99, left = 99;
    Hold(1, 2, kRight);
    At(2.5, [&] { right = FirstShownChannel; });
    Hold(3, 4, kLeft);
    At(4.5, [&] { left = FirstShownChannel; });
    Tap(5, kEsc);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(right, c.after_right);
    EXPECT_EQ(left, c.after_left);
  }
}

TEST_F(PlayLoop, AFourChannelSongAfterAnEightChannelOneShowsItsFourChannels) {
  Song(SlowSong(1, 8), "EIGHT.MOD");
  Song(SlowSong(1, 4), "FOUR.MOD");
  // Leaves the first shown channel at 4, which would be outside the second song if it carried
  // over.
  Hold(1, 2, kRight);
  Tap(2.5, kEsc);
  uint8_t shown = 99;
  At(3.5, [&] { shown = FirstShownChannel; });
  Tap(4, kEsc);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(shown, 0);
}

// A digit toggles its channel: 3 turns index 2 off, and a second tap turns it on again. Digits
// above the song's four channels change nothing, so the middle group of four readings equals the
// first.
TEST_F(PlayLoop, DigitsSwitchTheSongsChannelsOnly) {
  Song(SlowSong(1));
  std::vector<uint8_t> on;
  auto record = [&] {
    for (int c = 0; c < 4; ++c) on.push_back(ChannelState[c].On.Peek());
  };
  Tap(1, kDigit1 + 2);  // 3
  At(1.5, record);
  Tap(2, kDigit1 + 4);  // 5: no such channel
  Tap(2.5, 0x0B);       // 0
  Tap(3, 0x0A);         // 9
  At(3.5, record);
  Tap(4, kDigit1 + 2);
  At(4.5, record);
  Tap(5, kEsc);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(on, (std::vector<uint8_t>{1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
}

TEST_F(PlayLoop, ShiftWithAGreyKeyDoesItsActionAndSwitchesNoChannel) {
  Song(SlowSong(1));
  uint16_t before = 99, after = 99;
  At(0.9, [&] { before = Row.Peek(); });
  At(1, [] {
    // Left Shift, then the grey Down key with its E0 prefix. Without the prefix, 50 with Shift
    // held is the keypad's 2, which could be taken for channel 2's switch.
    for (uint8_t b : {0x2A, 0xE0, 0x50}) pc::TheKeyboardController().Feed(b);
  });
  At(1.04, [] {
    for (uint8_t b : {0xE0, 0xD0, 0xAA}) pc::TheKeyboardController().Feed(b);
  });
  std::vector<uint8_t> on;
  At(1.5, [&] {
    after = Row.Peek();
    for (int c = 0; c < 4; ++c) on.push_back(ChannelState[c].On.Peek());
  });
  Tap(2, kEsc);
  EXPECT_EQ(Run(), 0);
  // Exactly one row: the key is released after 40 ms, and the song does not move between the two
  // readings.
  EXPECT_EQ(after, before + 1);
  EXPECT_EQ(on, (std::vector<uint8_t>{1, 1, 1, 1}));
}

TEST_F(PlayLoop, VolumeKeysStayWithin1And100AndEverySongStartsAt100) {
  Song(SlowSong(1), "A.MOD");
  Song(SlowSong(1), "B.MOD");
  uint16_t low = 0, high = 0, second = 0;
  Hold(1, 8, kMinus);
  At(8.5, [&] { low = MasterVolume.Peek(); });
  Tap(9, kEsc);
  // Scheduled ahead of the Plus key for the same moment, so it reads the volume the second song
  // started with, not one the key has raised from 1.
  At(10, [&] { second = MasterVolume.Peek(); });
  Hold(10, 11, kPlus);
  At(11.5, [&] { high = MasterVolume.Peek(); });
  Tap(12, kEsc);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(second, 100);
  EXPECT_EQ(high, 100);
}

// No key is sent, so the run can return only because the song ends. At one tick a row, the break
// on row 1 leaves the single position almost at once.
TEST_F(PlayLoop, ASongThatEndsByItselfEndsTheLoop) {
  testmod::Mod m;
  m.song_length = 1;
  m.AddPattern();
  m.At(0, 0, 0) = Cell{0, 0, 0xF, 0x01};
  m.At(0, 1, 0) = Cell{0, 0, 0xD, 0x3E};  // to row 62 of the next position: the end
  m.restart = 127;
  Song(m);
  EXPECT_EQ(Run(), 0);
  EXPECT_LT(pc::ToSeconds(pc::Now()), 1.0);
  EXPECT_TRUE(CurrentMod.IsNull());
}

TEST_F(PlayLoop, ARowKeyHeldAcrossTheSongsEndDoesNotStartItAgain) {
  // One row a tick: with Up held the song ends by itself before 2 s; a song the key starts
  // again plays on for two seconds more. Pressed at every phase of the key's 50 ms wait,
  // the sequencer ends the song between the loop's test of Playing and the key's store in
  // some of the runs.
  testmod::Mod m;
  m.song_length = 1;
  m.restart = 127;
  m.AddPattern();
  m.At(0, 0, 0) = Cell{0, 0, 0xF, 0x01};
  // 200 steps of 0.25 ms spread the press over 50 ms, one full key wait. The key stays down until
  // 4 s, well past the end of the song, and the limit of 2.5 s tells a single play from a
  // restarted one.
  for (int step = 0; step < 200; ++step) {
    const double press = 0.5 + step * 0.00025;
    SetUp();
    Song(m);
    Hold(press, 4, kUp);
    EXPECT_EQ(Run(), 0);
    EXPECT_LT(pc::ToSeconds(pc::Now()), 2.5) << "Up held from " << press << " s";
  }
}

// No key is scheduled, so a song that did start would never let the run return.
TEST_F(PlayLoop, WithQuitFlagSetNothingIsLoaded) {
  Song(SlowSong(1));
  g_before = [] { QuitFlag = 1; };
  EXPECT_EQ(Run(), 0);
  for (const std::string& row : screen::Rows())
    EXPECT_EQ(row.find("Loading MOD..."), std::string::npos);
}

// X goes down and up while Alt is held. Esc ends one song and lets the next begin; Alt-X must end
// the whole run, or B.MOD would play on without end.
TEST_F(PlayLoop, AltXLeavesAtOnce) {
  Song(SlowSong(1), "A.MOD");
  Song(SlowSong(1), "B.MOD");
  Press(1, 0x38);
  Tap(1.1, 0x2D);
  Release(1.2, 0x38);
  EXPECT_EQ(Run(), 0);
  EXPECT_LT(pc::ToSeconds(pc::Now()), 1.5);  // B.MOD is not played
}

}  // namespace
