// What the PC's screen shows at one moment, kept so that it can be shown later: the text
// cells and their colours, or the mode-13h picture and its palette.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/devices/vga.h"

namespace host {

struct ScreenState {
  uint8_t mode = 0x03;
  std::vector<uint8_t> content;  // 80 x 25 cells (character, attribute), or 320 x 200 pixels
  std::array<pc::DacEntry, 256> dac{};
  std::array<pc::DacEntry, 16> text_colours{};
  bool cursor_shown = false;
  int cursor_col = 0, cursor_row = 0;

  // As the VGA answers for them.
  uint8_t Mode() const { return mode; }
  const std::array<pc::DacEntry, 256>& Dac() const { return dac; }
  pc::DacEntry TextColour(uint8_t colour) const { return text_colours[colour & 15]; }
  const uint8_t* TextCells() const { return content.data(); }
  const uint8_t* Pixels() const { return content.data(); }
  int CursorCol() const { return cursor_col; }
  int CursorRow() const { return cursor_row; }
  bool CursorShown() const { return cursor_shown; }

  friend bool operator==(const ScreenState&, const ScreenState&) = default;
};

// The PC's screen as it is now.
void CaptureScreen(ScreenState& out);
ScreenState CaptureScreen();

}  // namespace host
