/*
 * Checks number formatting, the halving decoder, the error text table and the raising of an error.
 * The first three call a function and compare its result; the last runs RaiseError as a program on
 * a freshly booted machine and then reads the error state it left behind.
 */
#include <gtest/gtest.h>

#include "platform/core/machine.h"
#include "platform/rtl/runtime.h"
#include "util/console_out.h"
#include "util/error_texts.h"
#include "util/errors.h"

namespace {

TEST(NumberText, DecimalAndHexadecimal) {
  EXPECT_EQ(NumToStr(-5), "-5");
  EXPECT_EQ(NumToStr(0), "0");
  EXPECT_EQ(NumToStr(1048576), "1048576");
  // The smallest 32-bit value has no positive counterpart in 32 bits, so negating it before
  // conversion would overflow.
  EXPECT_EQ(NumToStr(INT32_MIN), "-2147483648");
  EXPECT_EQ(HexWord(0), "0000");
  EXPECT_EQ(HexWord(0xA000), "A000");
  EXPECT_EQ(HexWord(0x1F2E), "1F2E");
  EXPECT_EQ(HexByte(0x0F), "0F");
  EXPECT_EQ(HexByte(0xC8), "C8");
}

TEST(NumberText, UnscrambleHalvesEveryCodeInPlace) {
  // 0x82 / 2 is 0x41, 'A', and 0x84 / 2 is 0x42, 'B'.
  pc::PString<255> s(std::string_view("\x82\x84", 2));
  Unscramble(s);
  EXPECT_EQ(s.View(), "AB");
  pc::PString<255> empty;
  Unscramble(empty);
  EXPECT_TRUE(empty.Empty());
}

TEST(ErrorTexts, RangesCutsAndGaps) {
  struct Case {
    uint16_t number;
    const char* text;
  } cases[] = {
      {0, "Unknown"},
      {1, "Unknown"},
      {2, "Could not locate the requested file."},
      {5, "File access denied. "},
      {7, ""},
      {14, ""},
      {17, "Cannot rename accross drives."},
      {18, "Could not perform memory request."},
      {23, "Attempt to allocate EMMblock > 16384 bytes."},
      {24, "EMM free list is full in "},
      {31, "Unknown format tag."},
      {35, ""},
      {36, "Unknown"},
      {99, "Unknown"},
      {100, "Disk read error"},
      {106, "Invalid numeric format"},
      {107, "Unknown"},
      {150, "Disk is write-protec"},
      {162, "Hardware failure"},
      {163, "Unknown"},
      {200, "Division by zero"},
      {203, "Heap overflow error"},
      {214, "Fatal Error #214"},
      {215, "Unknown"},
      {252, "Unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.number), c.text) << c.number;
}

// RunProgram is handed a function without parameters, so the unit and code travel through these
// globals, which must be set before each run.
uint16_t g_unit, g_code;
void RaiseTheError() { RaiseError(g_unit, g_code); }

TEST(RaiseError, RecordsTextNumberAndCallSiteAndEndsWithTheUnitCode) {
  struct Case {
    uint16_t unit, code;
    const char* text;
  } cases[] = {
      {252, 30, "Unrecognizable MOD format."},
      {252, 252, "Pattern already in use."},
      {251, 252, "Unknown"},
      {254, 0x8A, "Unknown"},
      {253, 7, ""},
  };
  for (const Case& c : cases) {
    pc::Boot(pc::MachineSettings{});
    // Cleared first, so that a non-null ErrorAt afterwards can only come from this run and not
    // from the case before.
    ErrorAt = pc::kNull;
    g_unit = c.unit;
    g_code = c.code;
    EXPECT_EQ(pc::RunProgram(RaiseTheError), c.unit);
    EXPECT_EQ(ErrorMsg.View(), c.text);
    EXPECT_EQ(ErrorNum, c.code);
    EXPECT_FALSE(ErrorAt.IsNull());
    EXPECT_TRUE(pc::ErrorAddr.IsNull());  // not a run-time error
  }
}

}  // namespace
