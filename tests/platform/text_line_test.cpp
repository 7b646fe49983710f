/*
 * Checks the text line that is put together piece by piece and cut at 255 characters, and the memo
 * that reuses a finished line while its inputs stay equal. The line tests append pieces in
 * sequence and compare the resulting view, or its tail once the line is full. The memo test counts
 * calls of the building function, since the returned text alone cannot tell a reused line from one
 * made again.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/line_memo.h"
#include "platform/rtl/text_line.h"

namespace pc {
namespace {

TEST(TextLine, BuildsPiecesNumbersAndHex) {
  // The width is a minimum: 7 in width 2 gains a blank, while 123 in width 2 keeps its three
  // digits.
  const struct {
    uint32_t number;
    size_t width;
    uint8_t hex;
    const char* shown;
  } cases[] = {
      {7, 2, 0x0C, "[ 7|0C]"}, {42, 2, 0xF0, "[42|F0]"},  {123, 2, 0x00, "[123|00]"},
      {0, 0, 0xFF, "[0|FF]"},  {5, 4, 0xA5, "[   5|A5]"}, {4294967295u, 1, 0x10, "[4294967295|10]"},
  };
  for (const auto& c : cases) {
    TextLine line;
    line.Add("[");
    line.AddNumber(c.number, c.width);
    line.Add(std::string_view("|"));
    line.AddHex(c.hex);
    line.Add("]");
    EXPECT_EQ(line.View(), c.shown) << c.number << " in " << c.width;
  }
}

TEST(TextLine, ShortStringsAndPaddingStopAtTheirLength) {
  TextLine line;
  PString<3> note = "C#";
  note.chars[2] = 'X';  // beyond the length: not shown
  line.Add(note);
  line.PadTo(6);
  line.Add(PString<22>("Lead"));
  line.PadTo(3);  // already longer
  EXPECT_EQ(line.View(), "C#    Lead");
}

// At 255 characters, as a length-byte string: every kind of piece is cut there.
TEST(TextLine, CutsAt255Characters) {
  auto filled = [](size_t n) {
    TextLine line;
    line.PadTo(n);
    return line;
  };
  const struct {
    const char* what;
    size_t before;
    void (*add)(TextLine&);
    // What must end the full line: 12345 added after 252 characters has room for three, so it ends
    // in 123.
    const char* tail;
  } cases[] = {
      {"short text", 253, [](TextLine& l) { l.Add("abc"); }, "ab"},
      {"long text", 100, [](TextLine& l) { l.Add(std::string(300, 'x')); }, "xx"},
      {"number", 252, [](TextLine& l) { l.AddNumber(12345, 2); }, "123"},
      {"number's blanks", 250, [](TextLine& l) { l.AddNumber(1, 10); }, "     "},
      {"hex", 254, [](TextLine& l) { l.AddHex(0xAB); }, "A"},
      {"string", 250, [](TextLine& l) { l.Add(PString<22>("abcdefghij")); }, "abcde"},
      {"padding", 10, [](TextLine& l) { l.PadTo(1000); }, "     "},
  };
  for (const auto& c : cases) {
    TextLine line = filled(c.before);
    c.add(line);
    ASSERT_EQ(line.Length(), TextLine::kMax) << c.what;
    const std::string_view tail(c.tail);
    EXPECT_EQ(line.View().substr(TextLine::kMax - tail.size()), tail) << c.what;
  }
}

TEST(LineMemo, MakesTheLineAgainOnlyWhenItsInputsDiffer) {
  struct Inputs {
    uint32_t a, b;
  };
  LineMemo<Inputs> memo;
  int made = 0;
  auto line = [&](Inputs in) {
    // Copied to a string, so the result does not depend on what the memo does with its line later.
    return std::string(memo.Line(in,
                                 [&](TextLine& l) {
                                   ++made;
                                   l.AddNumber(in.a, 0);
                                   l.Add(",");
                                   l.AddNumber(in.b, 0);
                                 })
                           .View());
  };
  EXPECT_EQ(line({1, 2}), "1,2");
  EXPECT_EQ(line({1, 2}), "1,2");
  EXPECT_EQ(made, 1);
  // One field changes at a time, so a comparison that missed either field would return the old
  // text.
  EXPECT_EQ(line({1, 3}), "1,3");
  EXPECT_EQ(line({0, 3}), "0,3");
  EXPECT_EQ(made, 3);
  memo.Forget();
  EXPECT_EQ(line({0, 3}), "0,3");
  EXPECT_EQ(made, 4);
}

}  // namespace
}  // namespace pc
