/*
 * Draws pictures, sprites and lines for the 320 x 200 screen, where each pixel is one byte and a
 * row is 320 bytes. Sprites and whole pictures can be composed on the virtual screen, which
 * ShowVirtualScreen copies to display memory; DrawLine and PutSpriteDirect write to display memory
 * at once. Pictures in expanded memory have their bank mapped before their pixels are read.
 */
#include "graphics/vga_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/ports.h"

PaletteBlock ActivePalette;

namespace {

constexpr uint16_t DacWriteIndex = 0x3C8;
constexpr uint16_t DacData = 0x3C9;
constexpr uint16_t InputStatus1 = 0x3DA;
constexpr uint8_t DisplayDisabled = 0x01;

void WaitForBlanking() {
  // Lets a blanking interval already under way pass, so that the caller gets the start of a fresh
  // one. The bit is set in horizontal as well as vertical blanking.
  while (pc::InB(InputStatus1) & DisplayDisabled) {}
  while (!(pc::InB(InputStatus1) & DisplayDisabled)) {}
}

uint8_t* Pixels(pc::FarPtr surface) { return pc::Ptr(surface); }

// Maps a picture's EMS bank into the page frame; the driver's status is not checked.
void MapPictureBank(const PictureRecord& Pic) {
  if (Pic.Block.where != 1 || Pic.Block.bank == MappedBank) return;
  EMMRequestBankMap(Pic.Block.bank);
}

void PutSpriteOn(pc::FarPtr target, const PictureRecord& Pic, int X, int Y, int Width, int Height,
                 uint8_t Key) {
  if (X > 319 || X + Width - 1 <= 0) return;
  MapPictureBank(Pic);
  const uint8_t* src = pc::Ptr(Pic.Block.address);
  int rows = Height;
  int cols = Width;
  if (Y < 0) {
    // With Y at -3 and Height 10, the first three source rows are skipped and seven are drawn.
    rows = Height + Y;
    if (rows <= 0) return;
    src += -Y * Width;
    Y = 0;
  }
  if (Y + rows - 1 > 199) {
    rows = 200 - Y;
    if (rows <= 0) return;
  }
  if (X < 0) {
    src += -X;
    cols = X + Width;
    X = 0;
  }
  if (X + cols - 1 > 319) cols = 320 - X;
  // Width must be the picture's own row length, as it is the step between source rows. A sprite 32
  // wide at X 300 draws 20 columns, then skips 12 source bytes and 300 screen bytes.
  int src_skip = Width - cols;
  uint8_t* dst = Pixels(target) + Y * 320 + X;
  int dst_skip = 320 - cols;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      uint8_t b = *src++;
      if (b != Key) *dst = b;
      ++dst;
    }
    src += src_skip;
    dst += dst_skip;
  }
}

}  // namespace

// Clears the program's copy; the DAC keeps its colours until SetPalette.
void InitVGAScreen() { std::memset(&ActivePalette, 0, sizeof(ActivePalette)); }

void SetPalette() {
  // The DAC moves on to the next colour after each third byte, so the index is sent once.
  pc::OutB(DacWriteIndex, 0);
  for (const auto& colour : ActivePalette.Colours) {
    pc::OutB(DacData, colour[0]);
    pc::OutB(DacData, colour[1]);
    // The blue byte completes the colour and makes the DAC take it, so the wait puts that change
    // in blanking.
    WaitForBlanking();
    pc::OutB(DacData, colour[2]);
  }
}

void ClearScreen(uint8_t Colour) { std::memset(Pixels(DisplayMemory), Colour, ScreenBytes); }

void ClearVirtualScreen(uint8_t Colour) { std::memset(Pixels(VirtualScreen), Colour, ScreenBytes); }

void ShowVirtualScreen(pc::FarPtr Src) {
  WaitForBlanking();
  std::memmove(Pixels(DisplayMemory), Pixels(Src), ScreenBytes);
}

void DrawLine(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, uint8_t Colour) {
  uint8_t* screen = Pixels(DisplayMemory);
  auto plot = [&](int x, int y) {
    if (x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight) screen[y * 320 + x] = Colour;
  };
  int x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
  if (x1 == x2) {
    for (int y = std::min(y1, y2), n = std::abs(y2 - y1) + 1; n > 0; --n, ++y) plot(x1, y);
    return;
  }
  // With x always rising, only the row step needs a sign.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  int dx = x2 - x1;
  if (y1 == y2) {
    for (int x = x1; x <= x2; ++x) plot(x, y1);
    return;
  }
  int dy = std::abs(y2 - y1);
  int row_step = y2 > y1 ? 1 : -1;
  bool x_major = dy <= dx;
  int major = x_major ? dx : dy;
  int minor = x_major ? dy : dx;
  int straight = 2 * minor;
  int diagonal = 2 * minor - 2 * major;
  // The sign of err decides whether the minor axis moves too. From (0,0) to (5,2), err starts at
  // -1 with steps of 4 and -6, and the rows drawn are 0, 0, 1, 1, 2, 2.
  int err = 2 * minor - major;
  int x = x1, y = y1;
  for (int n = major + 1; n > 0; --n) {
    plot(x, y);
    if (x_major) {
      ++x;
    } else {
      y += row_step;
    }
    if (err < 0) {
      err += straight;
    } else {
      err += diagonal;
      if (x_major) {
        y += row_step;
      } else {
        ++x;
      }
    }
  }
}

void CopyPicture(const PictureRecord& Pic) {
  MapPictureBank(Pic);
  std::memmove(Pixels(VirtualScreen), pc::Ptr(Pic.Block.address), ScreenBytes);
}

void PutSprite(const PictureRecord& Pic, int16_t X, int16_t Y, int16_t Width, int16_t Height,
               uint8_t Key) {
  PutSpriteOn(VirtualScreen, Pic, X, Y, Width, Height, Key);
}

void PutSpriteDirect(const PictureRecord& Pic, int16_t X, int16_t Y, int16_t Width, int16_t Height,
                     uint8_t Key) {
  PutSpriteOn(DisplayMemory, Pic, X, Y, Width, Height, Key);
}
