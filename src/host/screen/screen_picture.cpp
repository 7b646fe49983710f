/*
 * Draws a kept screen into a Picture that lives from call to call, touching only what differs from
 * the last drawing. Both modes go through Resize, which empties the source on a new size or mode,
 * and a source of the wrong length makes everything be drawn. Otherwise cells or rows are compared
 * with the source, the changed ones drawn and their rows marked dirty, and the source is replaced
 * at the end. Dirty marks are not cleared here, so they gather until the picture's user clears
 * them.
 */
#include "host/screen/screen_picture.h"

#include <algorithm>

#include "host/base/vga_colours.h"

namespace host {

namespace {

// The VGA's cursor blinks every 16 frames; it covers scan lines 13 and 14 of a cell.
constexpr pc::Time kCursorHalfPeriod = pc::Seconds(16.0 / 70);
constexpr int kCursorFirstLine = 13, kCursorLastLine = 14;

uint32_t Argb(pc::DacEntry e) { return 0xFF000000u | ToRgb(e); }

void Resize(Picture& out, int width, int height, uint8_t mode) {
  // The mode counts even at an equal size, as the source bytes mean something else in another
  // mode.
  if (out.width == width && out.height == height && out.mode == mode) return;
  out.width = width;
  out.height = height;
  out.mode = mode;
  out.argb.assign(size_t(width * height), 0);
  out.dirty.assign(size_t(height), true);
  out.source.clear();
}

void DrawText(const Font& font, const ScreenState& vga, pc::Time now, Picture& out) {
  uint32_t colours[16];
  for (uint8_t c = 0; c < 16; ++c) colours[c] = Argb(vga.TextColour(c));
  // Both phases come from virtual time, so the same moment draws the same way. At 0.3 s the cursor
  // is in half period 1, which is odd, and so hidden.
  bool blink_on = now / kBlinkHalfPeriod % 2 == 0;
  bool cursor_on = vga.CursorShown() && now / kCursorHalfPeriod % 2 == 0;
  const uint8_t* cells = vga.TextCells();
  constexpr size_t kBytes = 2 * pc::kTextColumns * pc::kTextRows;
  Resize(out, kTextWidth, kTextHeight, vga.Mode());
  bool all = out.source.size() != kBytes;
  bool blink_changed = blink_on != out.blink_on;
  bool cursor_changed = cursor_on != out.cursor_on || vga.CursorCol() != out.cursor_col ||
                        vga.CursorRow() != out.cursor_row;
  for (int row = 0; row < pc::kTextRows; ++row) {
    for (int col = 0; col < pc::kTextColumns; ++col) {
      size_t i = size_t(2 * (row * pc::kTextColumns + col));
      uint8_t code = cells[i];
      uint8_t attr = cells[i + 1];
      bool cursor = cursor_on && row == vga.CursorRow() && col == vga.CursorCol();
      // The cell the cursor left must be drawn again to wipe it; a cursor that was off is kept as
      // -1 and matches no cell.
      bool was_cursor = row == out.cursor_row && col == out.cursor_col;
      if (!all && code == out.source[i] && attr == out.source[i + 1] &&
          !(blink_changed && (attr & 0x80)) && !(cursor_changed && (cursor || was_cursor))) {
        continue;
      }
      // Attribute 9Eh is colour 14 on colour 1, blinking: bit 7 is the blink and not part of the
      // background. In the off phase the glyph takes the background's colour and disappears.
      uint32_t bg = colours[(attr >> 4) & 7];
      uint32_t fg = (attr & 0x80) && !blink_on ? bg : colours[attr & 15];
      // The line-drawing characters reach into the ninth column.
      bool wide = code >= 0xC0 && code <= 0xDF;
      for (int line = 0; line < kGlyphRows; ++line) {
        uint8_t bits = font.glyphs[code][size_t(line)];
        bool cursor_line = cursor && line >= kCursorFirstLine && line <= kCursorLastLine;
        if (cursor_line) bits = 0xFF;
        uint32_t* p = &out.argb[size_t((row * kGlyphRows + line) * kTextWidth + col * kCellWidth)];
        for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80 >> x)) ? fg : bg;
        // The ninth column repeats the eighth for these characters, so that horizontal lines join
        // between cells; the cursor's bar fills it too.
        p[8] = (wide || cursor_line) && (bits & 1) ? fg : bg;
        out.dirty[size_t(row * kGlyphRows + line)] = true;
      }
    }
  }
  out.source.assign(cells, cells + kBytes);
  out.blink_on = blink_on;
  out.cursor_on = cursor_on;
  out.cursor_col = cursor_on ? vga.CursorCol() : -1;
  out.cursor_row = cursor_on ? vga.CursorRow() : -1;
}

void DrawGraphics(const ScreenState& vga, Picture& out) {
  constexpr int W = pc::kGraphicsWidth, H = pc::kGraphicsHeight;
  Resize(out, W, H, vga.Mode());
  const uint8_t* pixels = vga.Pixels();
  const auto* dac = reinterpret_cast<const uint8_t*>(vga.Dac().data());
  constexpr size_t kDacBytes = sizeof(pc::DacEntry) * 256;
  static_assert(sizeof(pc::DacEntry) == 3);
  // A palette change redraws all rows, since equal pixel numbers may now mean other colours. The
  // source holds the 64000 pixels, then the 768 palette bytes.
  bool all = out.source.size() != size_t(W * H) + kDacBytes ||
             !std::equal(dac, dac + kDacBytes, out.source.begin() + W * H);
  uint32_t palette[256];
  for (size_t i = 0; i < 256; ++i) palette[i] = Argb(vga.Dac()[i]);
  for (int y = 0; y < H; ++y) {
    const uint8_t* row = pixels + y * W;
    if (!all && std::equal(row, row + W, out.source.begin() + y * W)) continue;
    for (int x = 0; x < W; ++x) out.argb[size_t(y * W + x)] = palette[row[x]];
    out.dirty[size_t(y)] = true;
  }
  out.source.assign(pixels, pixels + W * H);
  out.source.insert(out.source.end(), dac, dac + kDacBytes);
}

}  // namespace

void DrawScreen(const Font& font, const ScreenState& screen, pc::Time at, Picture& out) {
  if (screen.Mode() == 0x13) {
    DrawGraphics(screen, out);
  } else {
    DrawText(font, screen, at, out);
  }
}

}  // namespace host
