// Start-up and a whole song in headless runs of qvmod as the user starts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/keyboard.h"
#include "platform/core/clock.h"
#include "player/player_state.h"
#include "program/marked_song.h"
#include "support/qvmod_run.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kDetected = {
    "UltraSound with 1024K detected at address 220h, IRQ 11.",
    "1024K UltraSound memory available."};
const std::vector<std::string> kMissingThenRefused = {
    "No ULTRASND environment variable settings were found.",
    "The ULTRASND environment variable must be set in order for this",
    "program to determine the UltraSound's IRQ setting.",
    "QVMOD requires an UltraSound or UltraSound MAX to execute.", "Execution aborted."};

TEST(StartupRun, TheCardsLinesFollowTheExpandedMemoryLines) {
  const fs::path dir = qvrun::FreshFolder("startup-lines");
  testmod::WriteFile(dir / "SONG.MOD", MarkedSong(4, {0}).Bytes());
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> environment;
    int exit_code;
    std::vector<std::string> lines;  // from screen row 8 to the first blank row
    uint8_t refusal_attr;            // of the lines after the card's own
  } cases[] = {
      {"the default PC", {"--time-limit=1"}, {}, 255, kDetected, 0},
      {"an empty ULTRASND", {}, {{"ULTRASND", ""}}, 0, kMissingThenRefused, 0xF7},
      {"no card", {"--no-gus"}, {}, 0, kMissingThenRefused, 0xF7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qvrun::Screen at_load;  // the start-up log as "Loading MOD..." is written over it
    qvrun::Run run;
    run.cwd = dir;
    run.words = c.options;
    run.words.push_back("SONG.MOD");
    run.environment = c.environment;
    run.before = [&] {
      qvrun::Every(0.01, 1, 0.001, [&] {
        if (!at_load.Valid() && qvrun::TextScreenNow().Text(12, 46, 14) == "Loading MOD...") {
          at_load = qvrun::TextScreenNow();
        }
      });
    };
    host::RunResult r = run.Go();
    EXPECT_EQ(r.exit_code, c.exit_code);
    const qvrun::Screen s = at_load.Valid() ? at_load : qvrun::FromCells(r.cells);
    ASSERT_TRUE(s.Valid());
    EXPECT_EQ(at_load.Valid(), c.exit_code == 255) << "only a PC with the card loads the song";
    EXPECT_EQ(s.Row(6), "8192K Expanded Memory available.");
    EXPECT_EQ(s.Row(7), "0K Expanded Memory allocated.");
    std::vector<std::string> lines;
    for (int row = 8; row <= 25 && !s.Row(row).empty(); ++row) {
      lines.push_back(s.Row(row));
      EXPECT_EQ(s.Attr(row, 1), row < 11 ? 0x0F : c.refusal_attr) << "screen row " << row;
    }
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(StartupRun, TheDemoPlaysOnceInTheTextViewAndEndsByItself) {
  std::vector<int> positions;  // OrderPos every 0.25 s while the song plays
  bool text_view = false;
  qvrun::Run run;
  run.words = {"demo.mod"};  // no time limit: a headless run would end only after an hour
  run.before = [&] {
    qvrun::Every(0.25, 300, 0.25, [&] {
      if (!Playing.Peek()) return;
      text_view = text_view || qvrun::TextScreenNow().Row(1).starts_with("qvmod demo, 4 channels.");
      if (positions.empty() || positions.back() != OrderPos.Peek())
        positions.push_back(OrderPos.Peek());
    });
  };
  host::RunResult r = run.Go();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_LT(pc::ToSeconds(pc::Now()), 300);
  EXPECT_TRUE(text_view);
  EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}))
      << "every position once, in order";
  EXPECT_TRUE(r.screen_rows.empty()) << "the screen is cleared at the end";
  EXPECT_EQ(r.stderr_text, "");
}

TEST(StartupRun, AStartUpErrorsReportShowsTheMemoryFreeWhenItHappened) {
  // 64 KB of heap: the virtual screen's 64000 bytes fit, the card module's start-up
  // does not; the report must not count the screen its exit procedure gives back later.
  qvrun::Run run;
  run.words = {"--heap=64", "demo.mod"};
  host::RunResult r = run.Go();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.stderr_text, "qvmod: demo.mod: Error #203 Heap overflow error in UNKNOWN.\n");
  const auto has = [&](const std::string& line) {
    return std::find(r.screen_rows.begin(), r.screen_rows.end(), line) != r.screen_rows.end();
  };
  EXPECT_TRUE(has("Heap overflow error in UNKNOWN."));
  EXPECT_TRUE(has("Conventional memory free: " + std::to_string(64 * 1024 - 64000)));
}

TEST(StartupRun, AltXAtAnyMomentOfStartUpEndsQuietly) {
  const fs::path dir = qvrun::FreshFolder("startup-alt-x");
  testmod::WriteFile(dir / "SONG.MOD", MarkedSong(4, {0}).Bytes());
  const struct {
    const char* what;
    std::vector<std::string> words;
    int row;                   // where the first screen after start-up shows
    std::string first_screen;  // its text there
  } cases[] = {
      {"a song on the command line", {"SONG.MOD"}, 3, "Channel 1"},
      {"the file selector", {}, 1, "The Quorvelant MOD Player"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Keys before the program's keyboard handler is in place go to the BIOS, which the
    // program never asks: the sweep runs from then to the first screen after start-up.
    double hooked = 0, shown = 0;
    qvrun::Run probe;
    probe.cwd = dir;
    probe.words = c.words;
    probe.words.insert(probe.words.begin(), "--time-limit=1");
    probe.before = [&] {
      qvrun::Every(0.001, 1, 0.001, [&] {
        if (hooked == 0 && KeyPressedProc == BufKeyPressed) hooked = pc::ToSeconds(pc::Now());
        if (shown == 0 &&
            qvrun::TextScreenNow().Row(c.row).find(c.first_screen) != std::string::npos)
          shown = pc::ToSeconds(pc::Now());
      });
    };
    probe.Go();
    ASSERT_GT(hooked, 0);
    ASSERT_GT(shown, hooked + 0.005) << "the sweep must cover the library's loading";
    for (int ms = int(hooked * 1000); ms <= int(shown * 1000); ++ms) {
      qvrun::Run run;
      run.cwd = dir;
      run.words = {"--time-limit=2", "--keys", std::to_string(ms / 1000.0) + ":Alt+X"};
      run.words.insert(run.words.end(), c.words.begin(), c.words.end());
      host::RunResult r = run.Go();
      EXPECT_EQ(r.exit_code, 0) << "Alt-X at " << ms << " ms";
      EXPECT_TRUE(r.screen_rows.empty())
          << "Alt-X at " << ms << " ms leaves: " << qvrun::FromCells(r.cells).Row(10);
    }
  }
}

}  // namespace
