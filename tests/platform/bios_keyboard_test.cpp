/*
 * Feeds raw scan code bytes to the emulated keyboard controller and checks what INT 16h reports
 * for them: key words, shift flags, and a read that waits. The Feed helper hands over its bytes
 * and then polls, so the interrupts they raise are taken before the next query. Drain alternates
 * the peek and the read until the zero flag reports an empty buffer. Modifier state and waiting
 * keys belong to the machine, so tests begin from a fresh boot.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/devices/pic.h"

namespace pc {
namespace {

Regs Keyboard(uint8_t ah) {
  Regs r;
  r.ah = ah;
  Intr(0x16, r);
  return r;
}

void Feed(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) TheKeyboardController().Feed(b);
  Poll();
}

// The keys INT 16h AH=00h hands out until the buffer is empty.
std::vector<uint16_t> Drain() {
  std::vector<uint16_t> keys;
  while (!Keyboard(0x01).Zero()) keys.push_back(Keyboard(0x00).ax);
  return keys;
}

class BiosKeyboard : public ::testing::Test {
 protected:
  void SetUp() override { Boot(MachineSettings{}); }
};

TEST_F(BiosKeyboard, MakeCodesBecomeKeyWords) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // Scan code in the high byte, character in the low one: 1E61h is key 1Eh giving 'a'.
    std::vector<uint16_t> keys;
  } cases[] = {
      {"a pressed and released", {0x1E, 0x9E}, {0x1E61}},
      {"held: one key per make", {0x1E, 0x1E, 0x1E, 0x9E}, {0x1E61, 0x1E61, 0x1E61}},
      {"left Shift-A", {0x2A, 0x1E, 0x9E, 0xAA}, {0x1E41}},
      {"right Shift-1", {0x36, 0x02, 0x82, 0xB6}, {0x0221}},
      {"Shift released", {0x2A, 0xAA, 0x1E}, {0x1E61}},
      {"Ctrl-C", {0x1D, 0x2E, 0xAE, 0x9D}, {0x2E03}},
      {"Alt-X", {0x38, 0x2D, 0xAD, 0xB8}, {0x2D00}},
      {"Caps Lock a", {0x3A, 0xBA, 0x1E}, {0x1E41}},
      {"Caps Lock 1", {0x3A, 0xBA, 0x02}, {0x0231}},
      {"Esc Enter Backspace", {0x01, 0x1C, 0x0E}, {0x011B, 0x1C0D, 0x0E08}},
      {"F1, F10, Shift-F1", {0x3B, 0x44, 0x2A, 0x3B}, {0x3B00, 0x4400, 0x5400}},
      {"keypad up", {0x48, 0xC8}, {0x4800}},
      {"grey up", {0xE0, 0x48, 0xE0, 0xC8}, {0x4800}},
      {"grey down with its fake shift", {0xE0, 0x2A, 0xE0, 0x50}, {0x5000}},
      {"Num Lock keypad 8", {0x45, 0xC5, 0x48}, {0x4838}},
      {"Num Lock grey up", {0x45, 0xC5, 0xE0, 0x48}, {0x4800}},
      {"grey Enter and slash", {0xE0, 0x1C, 0xE0, 0x35}, {0x1C0D, 0x352F}},
      {"Pause is no key", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E}, {0x1E61}},
      {"Ctrl-Break", {0x1E, 0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}, {0x0000}},
  };
  for (const Case& c : cases) {
    // Caps Lock and Num Lock cases leave the lock on, and the EOI count below is absolute, so each
    // case needs its own boot.
    Boot(MachineSettings{});
    for (uint8_t b : c.bytes) TheKeyboardController().Feed(b);
    Poll();
    EXPECT_EQ(Drain(), c.keys) << c.what;
    // Bytes that give no key are acknowledged too: the Pause case feeds 7 bytes, gets one key and
    // still needs 7 EOIs.
    EXPECT_EQ(ThePic().MasterEois(), c.bytes.size()) << c.what;
  }
}

TEST_F(BiosKeyboard, StatusPeeksWithoutTakingTheKey) {
  EXPECT_TRUE(Keyboard(0x01).Zero());
  Feed({0x48, 0xC8});
  Regs r = Keyboard(0x01);
  EXPECT_FALSE(r.Zero());
  EXPECT_EQ(r.ax, 0x4800);  // a cursor key: no character, the scan code
  EXPECT_EQ(Keyboard(0x00).ax, 0x4800);
  EXPECT_TRUE(Keyboard(0x01).Zero());
}

TEST_F(BiosKeyboard, ShiftFlagsFollowTheModifiers) {
  Feed({0x2A, 0x1D});
  // Left Shift is 02h and Ctrl 04h.
  EXPECT_EQ(Keyboard(0x02).al, 0x06);
  Feed({0xAA, 0x38, 0x45});
  EXPECT_EQ(Keyboard(0x02).al, 0x2C);  // Ctrl, Alt, Num Lock on
  Feed({0xC5, 0x45, 0xC5});
  EXPECT_EQ(Keyboard(0x02).al, 0x0C);  // Num Lock toggled off again
}

TEST_F(BiosKeyboard, ReadWaitsForAKeyWithoutSpinning) {
  DisableInterrupts();
  Time start = Now();
  // The key arrives from a clock event during the wait, although the caller entered with
  // interrupts off.
  ScheduleAt(start + Seconds(0.5), [] { TheKeyboardController().Feed(0x10); });
  EXPECT_EQ(Keyboard(0x00).ax, 0x1071);
  EXPECT_GE(Now(), start + Seconds(0.5));
  EXPECT_LT(Now(), start + Seconds(0.51));
  EXPECT_FALSE(InterruptsEnabled());  // the caller's flags come back
}

TEST_F(BiosKeyboard, FullBufferDropsFurtherKeys) {
  for (int i = 0; i < 20; ++i) TheKeyboardController().Feed(0x1E);
  Poll();
  EXPECT_EQ(Drain().size(), 15u);
  // Once drained, the buffer must accept keys again.
  Feed({0x30});
  EXPECT_EQ(Drain(), std::vector<uint16_t>{0x3062});
}

}  // namespace
}  // namespace pc
