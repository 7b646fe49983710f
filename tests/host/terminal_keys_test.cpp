/*
 * Follows keys from a terminal's bytes to the scan bytes that the emulated PC reads.
 * TerminalKeyDecoder turns bytes into key events and replies, holding back an unfinished sequence
 * until more bytes or a deadline come. LiveKeys turns events into make and break bytes at the
 * keyboard controller, and makes up the breaks where the terminal reports no releases.
 * HostControl, when set, is asked first and keeps the keys for pausing and for moving through a
 * list. Breaks go out in the PC's time, so the tests run its clock forward to see them.
 */
#include <gtest/gtest.h>

#include "host/keys/live_keys.h"
#include "host/keys/terminal_keys.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/devices/keyboard_controller.h"

namespace host {
namespace {

using Inputs = std::vector<TerminalInput>;
using K = KeyEventType;

// The defaults describe a plain press; the flags follow the field order of TerminalInput, shift,
// alt, ctrl.
TerminalInput Key(PcKey key, K type = K::kPress, bool shift = false, bool alt = false,
                  bool ctrl = false) {
  return {TerminalInput::kKey, key, type, shift, alt, ctrl};
}
TerminalInput Only(TerminalInput::Kind kind) { return TerminalInput::Of(kind); }

// With kitty set, the decoder reads the kitty keyboard protocol, in which releases and repeats are
// reported; without it each key is a press.
struct DecodeCase {
  const char* name;
  bool kitty;
  std::vector<std::string> chunks;  // read one after another
  Inputs expected;
};

class TerminalKeysDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TerminalKeysDecode, IntoPcKeys) {
  TerminalKeyDecoder decoder;
  decoder.SetKitty(GetParam().kitty);
  Inputs out;
  auto t = HostClock::now();
  // All chunks carry the same time, so no timeout can pass between them, and a torn sequence has
  // to be put together from the bytes held back.
  for (const std::string& chunk : GetParam().chunks) decoder.Feed(chunk, t, out);
  EXPECT_EQ(out, GetParam().expected);
  // Nothing may be left waiting once the input is complete.
  EXPECT_FALSE(decoder.Deadline());
}

using namespace pc_keys;

// Keys in braces are PC scan codes: 0x1E is A, 0x02 is 1. A modifier parameter is 1 plus 1 for
// Shift, 2 for Alt and 4 for Ctrl, so 1;2A is Shift-Up and 99;5u is Ctrl-C. After a colon comes
// the event: 1 press, 2 repeat, 3 release. The release of Ctrl-C gives no second break. ESC P
// begins a terminal's answer but is also Alt-Shift-P, and what follows decides: x can't continue
// an answer, so both keys come out.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TerminalKeysDecode,
    ::testing::Values(
        DecodeCase{"Arrows",
                   false,
                   {"\x1b[A\x1b[B\x1bOC\x1bOD"},
                   {Key(kUp), Key(kDown), Key(kRight), Key(kLeft)}},
        DecodeCase{"Pages", false, {"\x1b[5~\x1b[6~"}, {Key(kPgUp), Key(kPgDn)}},
        DecodeCase{"EnterAsCrOrLf", false, {"\r\n"}, {Key(kEnter), Key(kEnter)}},
        DecodeCase{"DigitsAndLetters", false, {"1a"}, {Key({0x02}), Key({0x1E})}},
        DecodeCase{"CapitalIsShifted",
                   false,
                   {"A!"},
                   {Key({0x1E}, K::kPress, true), Key({0x02}, K::kPress, true)}},
        DecodeCase{"PlusMinusAreTheKeypads",
                   false,
                   {"+-_="},
                   {Key(kKpPlus), Key(kKpMinus), Key({0x0C}, K::kPress, true), Key({0x0D})}},
        DecodeCase{"AltXAsEscX", false, {"\x1bx"}, {Key({0x2D}, K::kPress, false, true)}},
        DecodeCase{"ModifiedArrow", false, {"\x1b[1;2A"}, {Key(kUp, K::kPress, true)}},
        DecodeCase{"ControlLetter",
                   false,
                   {"\x03\x7f\t"},
                   {Key({0x2E}, K::kPress, false, false, true), Key(kBackspace), Key(kTab)}},
        DecodeCase{"FunctionKeys",
                   false,
                   {"\x1bOP\x1b[15~\x1b[24~"},
                   {Key({0x3B}), Key({0x3F}), Key(kF12)}},
        DecodeCase{"SequenceTornAcrossReads", false, {"\x1b", "[", "6~"}, {Key(kPgDn)}},
        DecodeCase{"EscBeforeASequence", false, {"\x1b\x1b[A"}, {Key(kEsc), Key(kUp)}},
        DecodeCase{"Utf8IsSkipped", false, {"\xc3\xa9z"}, {Key({0x2C})}},
        DecodeCase{"Replies",
                   false,
                   {"\x1b[?11u\x1b[?62;22c"},
                   {Only(TerminalInput::kKittyFlags), Only(TerminalInput::kAttributes)}},
        DecodeCase{"ColourKept",
                   false,
                   {"\x1bP1$r0;48;2;1;2;3m\x1b\\"},
                   {Only(TerminalInput::kDirectColour)}},
        DecodeCase{"ColourKeptWithColonsTornAcrossReads",
                   false,
                   {"\x1bP", "1$r48:2::1:2", ":3m\x1b", "\\a"},
                   {Only(TerminalInput::kDirectColour), Key({0x1E})}},
        DecodeCase{"ColourMadeAnIndex", false, {"\x1bP1$r0;48;5;16m\x1b\\"}, {}},
        DecodeCase{"ColourQueryNotKnown",
                   false,
                   {"\x1bP0$r\x1b\\\x1b[?62c"},
                   {Only(TerminalInput::kAttributes)}},
        DecodeCase{"AltShiftPIsNoAnswer",
                   false,
                   {"\x1bPx"},
                   {Key({0x19}, K::kPress, true, true), Key({0x2D})}},
        DecodeCase{"KittyPressRepeatRelease",
                   true,
                   {"\x1b[13u\x1b[13;1:2u\x1b[13;1:3u"},
                   {Key(kEnter), Key(kEnter, K::kRepeat), Key(kEnter, K::kRelease)}},
        DecodeCase{"KittyGreyKeys",
                   true,
                   {"\x1b[1;1:2B\x1b[6;1:3~"},
                   {Key(kDown, K::kRepeat), Key(kPgDn, K::kRelease)}},
        // Modifier keys report themselves, so a key's modifier bits make nothing up.
        DecodeCase{"KittyModifiers",
                   true,
                   {"\x1b[57441;2u\x1b[97;2u\x1b[120;3u"},
                   {Key(kLeftShift), Key({0x1E}), Key({0x2D})}},
        DecodeCase{"KittyShiftedEqualsIsPlus",
                   true,
                   {"\x1b[61;2u\x1b[45u\x1b[57413u"},
                   {Key(kKpPlus), Key(kKpMinus), Key(kKpPlus)}},
        DecodeCase{"KittyEscAndDigit", true, {"\x1b[27u\x1b[49u"}, {Key(kEsc), Key({0x02})}},
        DecodeCase{"KittyCtrlCIsTheUserBreak",
                   true,
                   {"\x1b[99;5u\x1b[99;5:3u"},
                   {Only(TerminalInput::kUserBreak)}}),
    [](const auto& info) { return info.param.name; });

TEST(TerminalKeys, LoneEscWaitsForItsTimeout) {
  TerminalKeyDecoder decoder;
  Inputs out;
  auto t = HostClock::now();
  decoder.Feed("\x1b", t, out);
  ASSERT_TRUE(decoder.Deadline());
  EXPECT_EQ(*decoder.Deadline(), t + kEscTimeout);
  // Halfway nothing may come out, for the rest of a sequence could still arrive; at the deadline
  // itself the wait is over.
  decoder.Expire(t + kEscTimeout / 2, out);
  EXPECT_TRUE(out.empty());
  decoder.Expire(t + kEscTimeout, out);
  EXPECT_EQ(out, Inputs{Key(kEsc)});
  EXPECT_FALSE(decoder.Deadline());
  // After the timeout a late '[' is a key of its own, not the rest of a sequence.
  decoder.Feed("[", t + kEscTimeout, out);
  EXPECT_EQ(out.back(), Key({0x1A}));
}

class LiveKeysAtTheController : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Boot(pc::MachineSettings{});
    pc::DisableInterrupts();  // the BIOS's keyboard handler would take the bytes
  }
  // The scan bytes the controller holds, taken without running the PC's handlers.
  std::vector<uint8_t> Bytes() {
    // Bit 0 of port 64h says that a byte waits at port 60h, and reading takes it away. Each call
    // thus empties the controller and returns what came since the last one.
    std::vector<uint8_t> bytes;
    pc::KeyboardController& kbc = pc::TheKeyboardController();
    while (kbc.In8(0x64) & 1) bytes.push_back(kbc.In8(0x60));
    return bytes;
  }
  // Runs the PC's clock, not the host's; a break that is due is sent as this time passes.
  void After(pc::Time t) { pc::WaitUntil(pc::Now() + t); }
  using B = std::vector<uint8_t>;
};

TEST_F(LiveKeysAtTheController, ATapBreaksAfterItsTimeOrAtTheNextKey) {
  LiveKeys keys;
  keys.Tap(kPgDn, false, false, false);
  EXPECT_EQ(Bytes(), (B{0xE0, 0x51}));
  After(kMadeUpBreak - pc::Micros(100));
  EXPECT_EQ(Bytes(), B{});
  After(pc::Micros(100));
  // A break is the make code with the top bit set, 0x51 becoming 0xD1, and the E0 prefix is
  // repeated.
  EXPECT_EQ(Bytes(), (B{0xE0, 0xD1}));

  keys.Tap({0x1E}, true, false, false);
  keys.Tap({0x2D}, false, true, false);
  // The second tap ends the first at once: A is let go before its Shift, and both before Alt and X
  // go down. A modifier held over would change the next key.
  EXPECT_EQ(Bytes(), (B{0x2A, 0x1E, 0x9E, 0xAA, 0x38, 0x2D}));
  After(kMadeUpBreak);
  EXPECT_EQ(Bytes(), (B{0xAD, 0xB8}));
}

TEST_F(LiveKeysAtTheController, AutoRepeatKeepsTheKeyHeld) {
  LiveKeys keys;
  // Each tap comes 5 ms before the last one's break is due and puts it off, so three makes go out
  // with no break between. The break follows a full kMadeUpBreak after the third.
  for (int i = 0; i < 3; ++i) {
    keys.Tap(kDown, false, false, false);
    After(kMadeUpBreak - pc::Micros(5000));
  }
  EXPECT_EQ(Bytes(), (B{0xE0, 0x50, 0xE0, 0x50, 0xE0, 0x50}));
  After(pc::Micros(5000));
  EXPECT_EQ(Bytes(), (B{0xE0, 0xD0}));
}

TEST_F(LiveKeysAtTheController, RealEventsPassAsTheyCome) {
  LiveKeys keys;
  TerminalInput press = Key(kUp), repeat = Key(kUp, K::kRepeat), release = Key(kUp, K::kRelease);
  keys.Take(press, true);
  keys.Take(repeat, true);
  // For a key whose release will be reported no break is made up, however long it is held. By the
  // time the release comes the PC has had the press long enough, so it passes without delay.
  After(pc::Seconds(1));
  keys.Take(release, true);
  EXPECT_EQ(Bytes(), (B{0xE0, 0x48, 0xE0, 0x48, 0xE0, 0xC8}));
}

TEST_F(LiveKeysAtTheController, AQuickReleaseIsHeldBackUntilThePcHasSeenThePress) {
  LiveKeys keys;
  keys.Event(kPgDn, K::kPress);
  keys.Event(kPgDn, K::kRelease);  // a 6 ms tap, both in one batch
  EXPECT_EQ(Bytes(), (B{0xE0, 0x51}));
  After(kMadeUpBreak - pc::Micros(100));
  EXPECT_EQ(Bytes(), B{});
  After(pc::Micros(100));
  EXPECT_EQ(Bytes(), (B{0xE0, 0xD1}));

  // Pressed again while its release waits: the release goes first.
  keys.Event({0x02}, K::kPress);
  keys.Event({0x02}, K::kRelease);
  keys.Event({0x02}, K::kPress);
  // Make, the release that was waiting, make: sent in another order, the new press would be
  // cancelled by the old release.
  EXPECT_EQ(Bytes(), (B{0x02, 0x82, 0x02}));
}

// The host's keys never reach the PC: Space pauses in the terminal (taps) and the window
// (events); in a list n and p end the song with Esc. With a modifier, or n and p outside a
// list, they are the PC's as before.
TEST_F(LiveKeysAtTheController, TheHostsKeysAreTheHostsAlone) {
  constexpr PcKey kN{0x31}, kP{0x19};
  // `events` chooses between a press, repeat and release and a single tap; `bytes` is what the PC
  // gets before any break is due, with 0x01 for Esc.
  struct Case {
    const char* what;
    bool in_list, events;
    PcKey key;
    bool shift;
    bool paused;
    ListStep step;
    B bytes;
  } cases[] = {
      {"Space, tapped", false, false, kSpace, false, true, ListStep::kOn, {}},
      {"Space, pressed and released", false, true, kSpace, false, true, ListStep::kOn, {}},
      {"Shift-Space", false, false, kSpace, true, false, ListStep::kOn, {0x2A, 0x39}},
      {"n in a list", true, false, kN, false, false, ListStep::kNext, {0x01}},
      {"p in a list, early", true, true, kP, false, false, ListStep::kPrevious, {0x01}},
      {"n alone", false, false, kN, false, false, ListStep::kOn, {0x31}},
  };
  for (const Case& c : cases) {
    HostControl control(c.in_list);
    LiveKeys keys;
    keys.SetHost(&control);
    if (c.events) {
      keys.Event(c.key, K::kPress);
      // A repeat must not count as another press, or holding Space would end the pause it began.
      keys.Event(c.key, K::kRepeat);
      keys.Event(c.key, K::kRelease);
    } else {
      keys.Tap(c.key, c.shift, false, false);
    }
    EXPECT_EQ(Bytes(), c.bytes) << c.what;
    EXPECT_EQ(control.Paused(), c.paused) << c.what;
    EXPECT_EQ(control.Asked(), c.step) << c.what;
    // Lets the waiting breaks go out and throws them away, so that the next case starts with an
    // empty controller. It has to happen while this turn's LiveKeys still exists.
    After(kMadeUpBreak);
    Bytes();
  }
}

// Alt-X is the PC's, and the host learns from it that the list ends: a pause ends for the
// program to take it. X alone, or after Alt was let go, is only the PC's.
TEST_F(LiveKeysAtTheController, AltXReachesThePcAndEndsThePause) {
  constexpr PcKey kX{0x2D};
  struct Case {
    const char* what;
    std::vector<std::pair<PcKey, K>> events;  // none: a tap of X, with Alt as `alt` says
    bool alt;
    bool leaving;
    B bytes;
  } cases[] = {
      {"Alt-X, tapped", {}, true, true, {0x38, 0x2D}},
      {"X, tapped", {}, false, false, {0x2D}},
      {"Alt-X, pressed", {{kLeftAlt, K::kPress}, {kX, K::kPress}}, false, true, {0x38, 0x2D}},
      {"Alt let go, then X",
       {{kLeftAlt, K::kPress}, {kLeftAlt, K::kRelease}, {kX, K::kPress}},
       false,
       false,
       {0x38, 0xB8, 0x2D}},
  };
  for (const Case& c : cases) {
    HostControl control(false);
    // Paused beforehand, so that leaving is seen to end the pause and a plain X to keep it.
    control.SetPaused(true);
    LiveKeys keys;
    keys.SetHost(&control);
    if (c.events.empty()) {
      keys.Tap(kX, false, c.alt, false);
    } else {
      for (const auto& [key, type] : c.events) {
        // Without the wait the release of Alt would be held back as a quick one, and 0xB8 would be
        // missing from the bytes.
        if (type == K::kRelease) After(kMadeUpBreak);
        keys.Event(key, type);
      }
    }
    EXPECT_EQ(Bytes(), c.bytes) << c.what;
    EXPECT_EQ(control.Leaving(), c.leaving) << c.what;
    EXPECT_EQ(control.Paused(), !c.leaving) << c.what;
    // Ends the tap and lets both keys go before the clock runs on, so that no held key reaches the
    // next case.
    keys.ReleaseTap();
    for (PcKey k : {kLeftAlt, kX}) keys.Event(k, K::kRelease);
    After(kMadeUpBreak);
    Bytes();
  }
}

// p goes back a song early in this one, else to this one's start; Space again resumes.
TEST(HostControl, PreviousRestartsAfterThreeSecondsAndSpaceResumes) {
  HostControl control(true);
  control.SetSongTime(kPreviousWithin - 1);
  EXPECT_TRUE(control.Press({0x19}));
  EXPECT_EQ(control.Asked(), ListStep::kPrevious);
  EXPECT_TRUE(control.EndsSong());
  // The limit itself is already too late for the song before: one unit less goes back, exactly
  // kPreviousWithin starts this song again.
  control.SetSongTime(kPreviousWithin);
  control.Press({0x19});
  EXPECT_EQ(control.Asked(), ListStep::kRestart);
  EXPECT_TRUE(control.Press(kSpace));
  // Space takes the place of the request to restart: the song is paused, not ended.
  EXPECT_FALSE(control.EndsSong());
  EXPECT_TRUE(control.Paused());
  control.Press(kSpace);
  EXPECT_FALSE(control.Paused());

  struct Step {
    size_t at;
    ListStep step;
    size_t next;
  } steps[] = {{0, ListStep::kOn, 1},
               {2, ListStep::kNext, 3},
               {2, ListStep::kPrevious, 1},
               {0, ListStep::kPrevious, 0},
               {2, ListStep::kRestart, 2}};
  // Going back from the first song stays at 0, where a plain subtraction would wrap to a huge
  // index. Going on has no upper bound here, so the caller must compare the result with the list's
  // length.
  for (const Step& s : steps)
    EXPECT_EQ(StepFrom(s.at, s.step), s.next) << s.at << " " << int(s.step);
}

}  // namespace
}  // namespace host
