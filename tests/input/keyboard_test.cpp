/*
 * Feeds scan bytes to the emulated keyboard controller and checks what the program's own interrupt
 * 9 handler makes of them: codes in a ring buffer, the KeyDown table and QuitFlag. Codes are read
 * back through KeyPressedProc and ReadKeyProc, which point to the BIOS versions once the handler
 * has been removed. Time is virtual, so a test has to let the clock run before the handler's
 * results can be seen.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "input/keyboard.h"
#include "input/timer_services.h"
#include "platform/core/clock.h"
#include "platform/core/machine.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/rtl/runtime.h"

namespace {

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Boot(pc::MachineSettings{});
    IODelay();
  }

  // Scan bytes from the keyboard, each taken by the handler before the next arrives.
  static void Bytes(std::initializer_list<uint8_t> bytes) {
    // All bytes go to the controller at once, and the wait ends when it is idle or after 10 ms. An
    // empty list therefore only waits for bytes fed earlier.
    for (uint8_t b : bytes) pc::TheKeyboardController().Feed(b);
    pc::WaitUntil(pc::Now() + pc::Seconds(0.01), [] { return pc::TheKeyboardController().Idle(); });
  }
  // A release is the key's scan code with bit 7 set: 0x1E pressed, 0x9E released.
  static void Tap(uint8_t scan) { Bytes({scan, uint8_t(scan | 0x80)}); }

  // Empties the buffer, oldest code first, so a second call straight after gives nothing.
  static std::vector<uint8_t> Queued() {
    std::vector<uint8_t> codes;
    while (KeyPressedProc()) codes.push_back(ReadKeyProc());
    return codes;
  }
};

TEST_F(Keyboard, KeyCodesOfPressesWithAndWithoutShift) {
  using Codes = std::vector<uint8_t>;
  // Each case releases every key it presses; a Shift or Alt left down would change the codes of
  // the cases after it.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    Codes codes;
  } cases[] = {
      {"a", {0x1E, 0x9E}, {'a'}},
      {"left Shift-A", {0x2A, 0x1E, 0x9E, 0xAA}, {'A'}},
      {"right Shift-A", {0x36, 0x1E, 0x9E, 0xB6}, {'A'}},
      {"Shift-1 and Shift-=", {0x2A, 0x02, 0x82, 0x0D, 0x8D, 0xAA}, {'!', '+'}},
      {"Ctrl-C has no effect", {0x1D, 0x2E, 0xAE, 0x9D}, {'c'}},
      {"Alt with another key", {0x38, 0x1E, 0x9E, 0xB8}, {'a'}},
      {"Shift-Alt-X", {0x2A, 0x38, 0x2D, 0xAD, 0xB8, 0xAA}, {'X'}},
      {"F1, F11, F12", {0x3B, 0xBB, 0x57, 0xD7, 0x58, 0xD8}, {0xBB, 0xC5, 0xC6}},
      {"grey cursor up with its prefix", {0xE0, 0x48, 0xE0, 0xC8}, {0xC8}},
      {"Shift-keypad 8", {0x2A, 0x48, 0xC8, 0xAA}, {'8'}},
      // The keyboard hides Shift from a grey key, which gives its own code, not a digit.
      {"Shift-grey Down, then Shift-A",
       {0x2A, 0xE0, 0x50, 0xE0, 0xD0, 0x1E, 0x9E, 0xAA},
       {0xD0, 'A'}},
      {"right Shift-grey Page Down", {0x36, 0xE0, 0x51, 0xE0, 0xD1, 0xB6}, {0xD1}},
      {"Shift-keypad 2", {0x2A, 0x50, 0xD0, 0xAA}, {'2'}},
      {"Del, Enter, Esc", {0x53, 0xD3, 0x1C, 0x9C, 0x01, 0x81}, {0x7F, 0x0D, 0x1B}},
      {"backslash and Caps Lock give nothing", {0x2B, 0xAB, 0x3A, 0xBA}, {}},
      {"a held key repeats", {0x1E, 0x1E, 0x1E, 0x9E}, {'a', 'a', 'a'}},
  };
  for (const Case& c : cases) {
    for (uint8_t b : c.bytes) pc::TheKeyboardController().Feed(b);
    Bytes({});
    EXPECT_EQ(Queued(), c.codes) << c.what;
    // This matters most for Shift-Alt-X, which queues a plain 'X' where Alt-X alone would set the
    // flag.
    EXPECT_EQ(QuitFlag.Peek(), 0) << c.what;
  }
}

TEST_F(Keyboard, KeyDownFollowsMakeAndBreak) {
  Bytes({0x1E});
  EXPECT_EQ(KeyDown[0x1E].Peek(), 0x80);
  Bytes({0x9E});
  EXPECT_EQ(KeyDown[0x1E].Peek(), 0);
  Bytes({0xE0, 0x48});  // E0h reads as the release of scan code 60h
  EXPECT_EQ(KeyDown[0x48].Peek(), 0x80);
  EXPECT_EQ(KeyDown[0x60].Peek(), 0);
  Bytes({0x2B});
  EXPECT_EQ(KeyDown[0x2B].Peek(), 0x80);
  EXPECT_EQ(Queued(), (std::vector<uint8_t>{'a', 0xC8}));
}

TEST_F(Keyboard, AltXSetsQuitFlagAndQueuesNothing) {
  Bytes({0x38, 0x2D, 0xAD, 0xB8});
  EXPECT_EQ(QuitFlag.Peek(), 1);
  EXPECT_FALSE(KeyPressedProc());
}

TEST_F(Keyboard, AFullBufferTakesNoCodeButKeepsKeyDown) {
  // The ring keeps one slot free to tell full from empty, so 254 codes fill it.
  for (int i = 0; i < 254; ++i) Tap(0x1E);
  Bytes({0x30});  // b
  EXPECT_EQ(KeyDown[0x30].Peek(), 0x80);
  Bytes({0xB0, 0x38, 0x2D, 0xAD, 0xB8});  // Alt-X is not seen while the buffer is full
  EXPECT_EQ(QuitFlag.Peek(), 0);
  // Reading one code frees one slot, which the next 'b' takes: 253 codes of 'a' and the 'b' make
  // 254 again.
  EXPECT_EQ(ReadKeyProc(), 'a');
  Tap(0x30);
  std::vector<uint8_t> codes = Queued();
  ASSERT_EQ(codes.size(), 254u);
  EXPECT_EQ(codes.back(), 'b');
}

TEST_F(Keyboard, BufferWrapsFromTheLastSlotToTheFirst) {
  // Write position on the last slot, read position on the first: full.
  KeyTail.Set(0);
  KeyHead.Set(KeyBufferSize - 1);
  // The head's next place would be 0, where the tail is, so the key tapped below finds no room and
  // the head stays.
  for (int i = 0; i < KeyBufferSize - 1; ++i) KeyBuffer[i] = uint8_t('0' + i % 10);
  Tap(0x1E);
  EXPECT_EQ(KeyHead.Peek(), KeyBufferSize - 1);
  EXPECT_EQ(Queued().size(), 254u);
  // Both positions now on the last slot: the next code goes there and the head wraps to 0.
  Tap(0x1E);
  EXPECT_EQ(KeyHead.Peek(), 0);
  EXPECT_EQ(ReadKeyProc(), 'a');
  EXPECT_EQ(KeyTail.Peek(), 0);
}

TEST_F(Keyboard, ReadKeyWaitsForAPress) {
  pc::Time start = pc::Now();
  // The press is put on the clock beforehand because ReadKeyProc() does not return until a code
  // arrives; time has to pass inside the call for the event to happen.
  pc::ScheduleAt(start + pc::Seconds(0.02), [] { pc::TheKeyboardController().Feed(0x1F); });
  EXPECT_EQ(ReadKeyProc(), 's');
  EXPECT_GE(pc::Now(), start + pc::Seconds(0.02));
}

TEST_F(Keyboard, AfterRestoreTheBiosAnswers) {
  RestoreInt9();
  EXPECT_EQ(KeyPressedProc, BiosKeyPressed);
  Bytes({0xE0, 0x48, 0xE0, 0xC8, 0x1E, 0x9E});
  EXPECT_TRUE(KeyPressedProc());
  // The BIOS gives a cursor key as two reads, first 0 and then the scan code, where the program's
  // own handler queued the single code 0xC8.
  EXPECT_EQ(ReadKeyProc(), 0);
  EXPECT_TRUE(KeyPressedProc());  // the pending second byte
  EXPECT_EQ(ReadKeyProc(), 0x48);
  EXPECT_EQ(ReadKeyProc(), 'a');
  EXPECT_FALSE(KeyPressedProc());
  Bytes({0x1D, 0x46, 0xC6, 0x9D});  // Ctrl-Break
  EXPECT_EQ(ReadKeyProc(), 3);
  EXPECT_EQ(KeyDown[0x1E].Peek(), 0);  // the own handler no longer runs
  EXPECT_EQ(KeyDown[0x48].Peek(), 0);
}

void StartAndEnd() {
  IODelay();
  pc::Halt(0);
}

TEST(KeyboardModule, ExitProcedureGivesInt9BackToTheBios) {
  pc::Boot(pc::MachineSettings{});
  // Taken before the program starts, while the vector is still the one the machine booted with, to
  // compare with after its exit.
  pc::FarPtr bios = pc::GetVector(0x09);
  EXPECT_EQ(pc::RunProgram(StartAndEnd), 0);
  EXPECT_EQ(pc::GetVector(0x09), bios);
  EXPECT_EQ(ReadKeyProc, BiosReadKey);
}

}  // namespace
