// The PC's screen as terminal cells, and the escape sequences that draw them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/base/vga_colours.h"
#include "host/screen/terminal_colours.h"
#include "platform/devices/vga.h"

namespace host {

struct TermCell {
  uint8_t code = ' ';  // code page 437
  Rgb fg = 0, bg = 0;
  friend bool operator==(const TermCell&, const TermCell&) = default;
};

struct TermFrame {
  int cols = 0, rows = 0;
  std::vector<TermCell> cells;  // row by row
  bool cursor_shown = false;
  int cursor_col = 0, cursor_row = 0;
  std::string title;  // for the terminal's title; none when empty
};

// The first rows of the text screen's cells (character, attribute) in the 16 colours; bit 7
// blinks, and blinking characters are hidden while blink_on is false.
TermFrame TextFrame(const uint8_t* cells, const std::array<Rgb, 16>& colours, bool blink_on,
                    int rows = pc::kTextRows);

// The 320 x 200 picture as half-block cells: 320 x 100 when the terminal has room,
// otherwise scaled down, keeping its proportions, to fit cols x rows.
TermFrame GraphicsFrame(const uint8_t* pixels, const std::array<pc::DacEntry, 256>& dac, int cols,
                        int rows);

// f in the middle of a terminal of cols x rows that is larger, the rest blank; as it is
// when it fills the terminal in either direction.
TermFrame Centred(const TermFrame& f, int cols, int rows);

// A text for a terminal too small for the screen, wrapped at its blanks to cols and cut
// to rows; a word longer than a line is broken.
TermFrame NoticeFrame(const std::string& text, int cols, int rows);

// Turns what the terminal shows into the next frame, writing only the cells that changed.
// Colours are sent only where they differ from those in effect. Without a cursor, an
// upper half block may be drawn as whatever shows the same two halves for the fewest
// colour changes: a lower half block with the colours swapped, a blank (but at the end of
// a row) or a full block.
class TerminalPainter {
 public:
  void SetDepth(ColourDepth depth) { depth_ = depth; }
  // Appends the escape sequences for next to out.
  void Paint(const TermFrame& next, std::string& out);
  // The terminal's contents are unknown (resized, resumed): the next paint draws all.
  void Invalidate() { shown_.cols = -1; }

 private:
  // A cell as the terminal shows it: its glyph and colours as the terminal was given them
  // (an upper half block's are those of its two halves), and the glyph drawn for it.
  struct Look {
    uint8_t code = 0, drawn = 0;
    uint32_t fg = 0, bg = 0;
  };
  void Draw(const Look& look, bool any_glyph, bool blank_ok, Look& drawn, std::string& out);
  void SetColours(bool set_fg, uint32_t fg, bool set_bg, uint32_t bg, std::string& out);

  TermFrame shown_{-1, -1, {}, false, 0, 0, {}};
  std::vector<Look> looks_;  // shown_'s cells
  ColourDepth depth_ = ColourDepth::kDirect;
  // The colours in effect, once they are known.
  bool fg_known_ = false, bg_known_ = false;
  uint32_t fg_ = 0, bg_ = 0;
};

}  // namespace host
