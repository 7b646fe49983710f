#include <gtest/gtest.h>

#include "host/keys/key_recorder.h"
#include "host/keys/key_script.h"
#include "platform/core/machine.h"
#include "platform/core/ports.h"
#include "platform/devices/keyboard_controller.h"

namespace host {
namespace {

using Events = std::vector<KeyEvent>;

pc::Time S(double s) { return pc::Seconds(s); }

struct ScriptCase {
  const char* script;
  Events events;
};

class KeyScriptParses : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(KeyScriptParses, ToScanBytesAtTheirTimes) {
  Events events;
  std::string error;
  ASSERT_TRUE(ParseKeyScript(GetParam().script, events, error)) << error;
  EXPECT_EQ(events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyScriptParses,
    ::testing::Values(
        // A tap is a press and a release 40 ms later.
        ScriptCase{"1.5:Enter", {{S(1.5), 0x1C}, {S(1.54), 0x9C}}},
        // Grey keys carry the E0h prefix on the make and on the break.
        ScriptCase{"4:+Down 4.6:-Down",
                   {{S(4), 0xE0}, {S(4), 0x50}, {S(4.6), 0xE0}, {S(4.6), 0xD0}}},
        ScriptCase{"0:PgUp", {{0, 0xE0}, {0, 0x49}, {S(0.04), 0xE0}, {S(0.04), 0xC9}}},
        // The keypad's plus and minus are not grey.
        ScriptCase{"2:KpPlus 3:-KpMinus", {{S(2), 0x4E}, {S(2.04), 0xCE}, {S(3), 0xCA}}},
        // A chord: modifier make, key make, key break, modifier break.
        ScriptCase{"9:Alt+X", {{S(9), 0x38}, {S(9), 0x2D}, {S(9.04), 0xAD}, {S(9.04), 0xB8}}},
        ScriptCase{"1:+Shift+A", {{S(1), 0x2A}, {S(1), 0x1E}}},
        ScriptCase{"1:-Ctrl+Del", {{S(1), 0xE0}, {S(1), 0xD3}, {S(1), 0x9D}}},
        // Modifiers alone: Alt held while X is tapped later; the right ones are grey.
        ScriptCase{"1:+Alt 1.5:X 2:-Alt",
                   {{S(1), 0x38}, {S(1.5), 0x2D}, {S(1.54), 0xAD}, {S(2), 0xB8}}},
        ScriptCase{"1:+LShift 2:+RShift 3:-Ctrl", {{S(1), 0x2A}, {S(2), 0x36}, {S(3), 0x9D}}},
        ScriptCase{"1:+RCtrl 2:-RAlt", {{S(1), 0xE0}, {S(1), 0x1D}, {S(2), 0xE0}, {S(2), 0xB8}}},
        ScriptCase{"1:F12 2:0 3:Esc",
                   {{S(1), 0x58},
                    {S(1.04), 0xD8},
                    {S(2), 0x0B},
                    {S(2.04), 0x8B},
                    {S(3), 0x01},
                    {S(3.04), 0x81}}},
        // Written out of order, the events still come in time order; blanks of any width.
        ScriptCase{"  3:+A \t 1:+B\n", {{S(1), 0x30}, {S(3), 0x1E}}},
        // Any key by its scan code, grey ones with their prefix; comments to the line's end.
        ScriptCase{"1:+#2B 2:-#E035", {{S(1), 0x2B}, {S(2), 0xE0}, {S(2), 0xB5}}},
        ScriptCase{"# kept 1:A\n2:+B # 3:+C\n4:-B", {{S(2), 0x30}, {S(4), 0xB0}}},
        ScriptCase{"", {}}));

class KeyScriptRefuses : public ::testing::TestWithParam<const char*> {};

TEST_P(KeyScriptRefuses, WithOneLineNamingTheWord) {
  Events events{{1, 2}};
  std::string error;
  EXPECT_FALSE(ParseKeyScript(std::string("1:A ") + GetParam(), events, error));
  EXPECT_NE(error.find(GetParam()), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_EQ(events, (Events{{1, 2}}));  // left as it was
}

INSTANTIATE_TEST_SUITE_P(Malformed, KeyScriptRefuses,
                         ::testing::Values("Enter", "x:Enter", "-1:Enter", "1e3:Enter", "1..2:A",
                                           ".:A", "1:", "1:+", "1:-", "1:Foo", "1:enter", "1:Alt+",
                                           "1:X+Alt", "1:Alt++X", "1:Shift", "1:a", "1:F0", "1:F13",
                                           "1:F1x", "1:#", "1:#1", "1:#00", "1:#80", "1:#E0",
                                           "1:#E1_1C", "1:#E11C", "1:#1G", "1:#60"));

// A recorded time, written and read back, is the PC's time to the unit.
TEST(KeyScript, RecordedTimesReadBackExactly) {
  for (pc::Time at : {pc::Time(0), pc::Time(1), pc::Seconds(0.55) + 7, pc::Seconds(59.99) - 3,
                      pc::Seconds(3600) + 123456789, pc::Seconds(86400) - 1}) {
    Events events;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(ExactSeconds(at) + ":+A", events, error)) << error;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at, at) << ExactSeconds(at);
  }
}

// Every key a live source can send is written so that the script reads it back.
TEST(KeyScript, EveryKeysNameReadsBackAsThatKey) {
  for (int grey = 0; grey <= 1; ++grey) {
    for (int make = 1; make < 0x80; ++make) {
      if (make == 0x60) continue;  // E0h: the prefix itself, never a key
      const PcKey key{uint8_t(make), grey == 1};
      const std::string word = "1:+" + KeyScriptName(key);
      Events events;
      std::string error;
      ASSERT_TRUE(ParseKeyScript(word, events, error)) << word << ": " << error;
      Events expected;
      if (key.grey) expected.push_back({S(1), 0xE0});
      expected.push_back({S(1), uint8_t(make)});
      EXPECT_EQ(events, expected) << word;
    }
  }
}

// Scheduled one at a time into the clock's queue, two hundred thousand taps would take
// most of an hour.
TEST(KeyScript, TwoHundredThousandTapsAreParsedAndScheduledAtOnce) {
  std::string script;
  for (int i = 0; i < 200000; ++i) {
    script += std::to_string(1 + i / 100) + "." + std::to_string(i % 100 / 10) +
              std::to_string(i % 10) + ":Down ";
  }
  Events events;
  std::string error;
  ASSERT_TRUE(ParseKeyScript(script, events, error)) << error;
  ASSERT_EQ(events.size(), 800000u);  // prefix and code for each press and release
  pc::Boot(pc::MachineSettings{});
  ScheduleKeyEvents(events);
  std::vector<uint8_t> read;
  pc::SetPortTrace([&read](const pc::PortAccess& a) {
    if (a.port == 0x60 && !a.write) read.push_back(uint8_t(a.value));
  });
  pc::WaitUntil(S(1.005));
  pc::SetPortTrace({});
  EXPECT_EQ(read, (std::vector<uint8_t>{0xE0, 0x50}));  // the first press only
  pc::PowerOff();
}

}  // namespace
}  // namespace host
