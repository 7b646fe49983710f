// The play loop's views in whole headless runs: Enter through the views and back with the
// banner, and the oscilloscope drawn from the card at its frame rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/gf1/gf1.h"
#include "platform/devices/vga.h"
#include "player/player_state.h"
#include "program/marked_song.h"
#include "support/qvmod_run.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kTextMode = 0x03, kGraphicsMode = 0x13;

struct StatusChange {
  double at;
  std::string text;  // row 25 without its blanks
};

// Plays the song with the keys and notes every change of the status line, looking every
// 10 ms; a VGA view shows as the text "(graphics)".
std::vector<StatusChange> StatusChanges(const fs::path& dir, const std::string& keys,
                                        double limit) {
  std::vector<StatusChange> changes;
  qvrun::Run run;
  run.cwd = dir;
  run.words = {"--keys", keys, "--time-limit", std::to_string(limit), "SONG.MOD"};
  run.before = [&] {
    qvrun::Every(0.3, limit, 0.01, [&] {
      const qvrun::Screen s = qvrun::TextScreenNow();
      std::string text = s.Row(25);
      text.erase(0, text.find_first_not_of(' '));
      if (pc::TheVga().Mode() != kTextMode)
        text = "(graphics)";
      else if (!s.Row(1).starts_with("test song"))
        return;  // not the text view yet
      if (changes.empty() || changes.back().text != text) changes.push_back({s.at, text});
    });
  };
  EXPECT_EQ(run.Go().exit_code, 255);
  return changes;
}

double FirstShown(const std::vector<StatusChange>& changes, const std::string& text) {
  for (const StatusChange& c : changes) {
    if (c.text == text) return c.at;
  }
  return -1;
}

TEST(ViewsRun, EnterThreeTimesReturnsToTheTextViewWithTheBannerRunning) {
  const fs::path dir = qvrun::FreshFolder("views-banner");
  testmod::WriteFile(dir / "SONG.MOD", MarkedSong(4, {0}).Bytes());
  const auto plain = StatusChanges(dir, "", 6);
  const auto views = StatusChanges(dir, "1:Enter 1.5:Enter 2:Enter", 12.5);
  std::vector<std::string> texts;
  for (const StatusChange& c : views) texts.push_back(c.text);
  // The text view comes back with a blank status line, then the banner goes on.
  EXPECT_EQ(texts, (std::vector<std::string>{"", "(graphics)", "", "Quorvelant", "Big...",
                                             "Gooey...", "Better.", ""}));
  EXPECT_NEAR(views.at(1).at, 1.0, 0.02);
  EXPECT_NEAR(views.at(2).at, 2.0, 0.02);
  // The banner's ticks stood still for the second of the VGA views.
  const double big_plain = FirstShown(plain, "Big..."), big_views = FirstShown(views, "Big...");
  ASSERT_GT(big_plain, 0);
  EXPECT_NEAR(big_views - big_plain, 1.0, 0.1);
}

// The four trace areas of the oscilloscope view: origin (x0, y0), 80 columns from x0 and
// rows y0 - 32 to y0 + 32.
constexpr int kOrigin[4][2] = {{220, 50}, {20, 50}, {20, 150}, {220, 150}};

std::vector<uint8_t> TraceAreas() {
  const uint8_t* vga = pc::TheVga().Pixels();
  std::vector<uint8_t> out;
  for (const auto& o : kOrigin) {
    for (int y = o[1] - 32; y <= o[1] + 32; ++y)
      out.insert(out.end(), vga + y * 320 + o[0], vga + y * 320 + o[0] + 80);
  }
  return out;
}

// Whether channel c's area holds the trace of its scope bytes on a cleared strip: every
// point lit, and each column lit only between its neighbouring points.
bool TraceMatches(int c) {
  const uint8_t* vga = pc::TheVga().Pixels();
  const int x0 = kOrigin[c][0], y0 = kOrigin[c][1];
  auto point = [&](int j) { return y0 + ChannelState[c].Scope[j] / 4; };
  for (int j = 0; j < 80; ++j) {
    const int lo = std::min({point(std::max(j - 1, 0)), point(j), point(std::min(j + 1, 79))});
    const int hi = std::max({point(std::max(j - 1, 0)), point(j), point(std::min(j + 1, 79))});
    if (vga[point(j) * 320 + x0 + j] != 15) return false;
    for (int y = y0 - 32; y <= y0 + 32; ++y) {
      const uint8_t p = vga[y * 320 + x0 + j];
      if (p != 0 && (p != 15 || y < lo || y > hi)) return false;
    }
  }
  return true;
}

// Whether the channel's scope bytes are the card memory just behind its voice's position:
// a capture made within the last probe period.
bool ScopeFromCard(int c) {
  const pc::Gf1Card& card = *pc::TheGf1();
  const uint32_t at = card.Voice(unsigned(c)).position >> 9;
  for (uint32_t back = 0; back <= 64 && back <= at; ++back) {
    bool same = true;
    for (int i = 0; i < 80 && same; ++i)
      same = card.Memory(at - back + uint32_t(i)) == uint8_t(ChannelState[c].Scope[i]);
    if (same) return true;
  }
  return false;
}

TEST(ViewsRun, TheOscilloscopeRedrawsEachTraceFromTheCardAt16FramesPerSecond) {
  std::vector<double> frames;
  int traces_checked = 0, traces_wrong = 0, captures = 0, captures_wrong = 0, lively = 0;
  std::vector<uint8_t> last_areas;
  std::vector<std::vector<int8_t>> last_scope(4);
  qvrun::Run run;
  run.words = {"--keys", "1:Enter", "--time-limit", "2.3", "DEMO.MOD"};
  run.before = [&] {
    qvrun::Every(1.2, 2.2, 0.0005, [&] {
      if (pc::TheVga().Mode() != kGraphicsMode) return;
      pc::TheGf1()->RenderToNow();
      bool scope_same = true;
      for (int c = 0; c < 4; ++c) {
        std::vector<int8_t> scope(ChannelState[c].Scope, ChannelState[c].Scope + 80);
        if (!last_scope[size_t(c)].empty() && scope != last_scope[size_t(c)]) {
          scope_same = false;
          if (ChannelState[c].On.Peek() && pc::TheGf1()->Voice(unsigned(c)).Running()) {
            ++captures;
            captures_wrong += !ScopeFromCard(c);
          }
        }
        last_scope[size_t(c)] = scope;
      }
      std::vector<uint8_t> areas = TraceAreas();
      if (!last_areas.empty() && areas != last_areas) {
        frames.push_back(pc::ToSeconds(pc::Now()));
        if (scope_same) {
          for (int c = 0; c < 4; ++c) {
            ++traces_checked;
            traces_wrong += !TraceMatches(c);
            lively += std::any_of(ChannelState[c].Scope, ChannelState[c].Scope + 80,
                                  [](int8_t v) { return v / 4 != 0; });
          }
        }
      }
      last_areas = std::move(areas);
    });
  };
  EXPECT_EQ(run.Go().exit_code, 255);
  ASSERT_GE(frames.size(), 15u);
  EXPECT_LE(frames.size(), 17u);
  EXPECT_NEAR((frames.back() - frames.front()) / double(frames.size() - 1), 1.0 / 16, 0.003);
  EXPECT_GE(traces_checked, 40);
  EXPECT_EQ(traces_wrong, 0);
  EXPECT_GT(lively, 0) << "the song's channels draw waves, not flat lines";
  EXPECT_GE(captures, 17);
  EXPECT_EQ(captures_wrong, 0);
}

}  // namespace
