// The PC's screen drawn as pixels, as the window shows it and a video records it: the text
// screen in the VGA's 9 x 16 cells with its blink and cursor, mode 13h through the DAC.
#pragma once

#include <cstdint>
#include <vector>

#include "host/screen/console_font.h"
#include "host/screen/screen_state.h"
#include "platform/core/clock.h"

namespace host {

constexpr int kCellWidth = 9;
constexpr int kTextWidth = 80 * kCellWidth;   // 720
constexpr int kTextHeight = 25 * kGlyphRows;  // 400

// The PC's screen as pixels (0xAARRGGBB): 720 x 400 in text mode, 320 x 200 in mode 13h.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  std::vector<bool> dirty;  // rows drawn anew since the window last showed them

  // What the pixels were drawn from, so that a redraw touches only what changed.
  uint8_t mode = 0xFF;
  std::vector<uint8_t> source;
  bool blink_on = false, cursor_on = false;
  int cursor_col = -1, cursor_row = -1;
};
// Brings out up to the screen as it was at virtual time `at`, marking the rows that changed.
void DrawScreen(const Font& font, const ScreenState& screen, pc::Time at, Picture& out);

}  // namespace host
