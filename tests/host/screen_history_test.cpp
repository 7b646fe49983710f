#include <gtest/gtest.h>

#include "host/screen/screen_history.h"
#include "host/terminal/terminal_display.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/memory.h"

namespace host {
namespace {

class ScreenHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::Boot(pc::MachineSettings{}); }
  void Put(uint8_t code) { pc::PokeB(pc::FarPtr{0, 0xB800}, code); }
  void SetMode(uint8_t mode) {
    pc::Regs r;
    r.ah = 0x00;
    r.al = mode;
    pc::Intr(0x10, r);
  }
  static uint8_t FirstCell(const ScreenState* s) { return s ? s->TextCells()[0] : 0; }
};

// The screen shown at a position of the device is the one the PC made at that virtual time.
TEST_F(ScreenHistoryTest, TheScreenAtATimeHeardIsTheOneOfThatTime) {
  ScreenHistory history;
  const struct {
    pc::Time at;
    uint8_t code;
  } made[] = {{pc::Seconds(0.1), 'A'}, {pc::Seconds(0.2), 'B'}, {pc::Seconds(0.3), 'C'}};
  for (const auto& m : made) {
    Put(m.code);
    history.Keep(m.at);
  }
  Put('D');  // the PC's present, not yet heard

  EXPECT_EQ(history.At(pc::Seconds(0.05)), nullptr);  // before the first screen
  const struct {
    double heard;
    uint8_t code;
  } cases[] = {{0.1, 'A'}, {0.15, 'A'}, {0.2, 'B'}, {0.29, 'B'}, {0.35, 'C'}, {9, 'C'}};
  for (const auto& c : cases)
    EXPECT_EQ(FirstCell(history.At(pc::Seconds(c.heard))), c.code) << c.heard;
}

// A screen the same as the one before is not kept twice; a mode change is kept with its
// picture and palette.
TEST_F(ScreenHistoryTest, KeepsChangesOnlyAndModeThirteenWithItsPalette) {
  ScreenHistory history;
  Put('A');
  history.Keep(pc::Seconds(0.1));
  history.Keep(pc::Seconds(0.2));  // unchanged
  SetMode(0x13);
  pc::PokeB(pc::FarPtr{0, 0xA000}, 7);
  history.Keep(pc::Seconds(0.3));

  const ScreenState* text = history.At(pc::Seconds(0.25));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Mode(), 0x03);
  const ScreenState* graphics = history.At(pc::Seconds(0.3));
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(graphics->Mode(), 0x13);
  EXPECT_EQ(graphics->Pixels()[0], 7);
  EXPECT_EQ(graphics->Dac(), pc::TheVga().Dac());
  // What the terminal draws for that time is drawn from the screen kept, not the present.
  SetMode(0x03);
  TermFrame frame = ScreenFrame(100, 30, *graphics, pc::Seconds(0.3));
  EXPECT_GT(frame.cells.size(), 0u);
  EXPECT_NE(frame.cells.size(),
            ScreenFrame(100, 30, CaptureScreen(), pc::Seconds(0.3)).cells.size());
}

}  // namespace
}  // namespace host
