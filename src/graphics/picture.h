// A loaded picture's descriptor and the 256-colour palette block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ems/emm.h"

struct __attribute__((packed)) PictureRecord {
  EMSBlock Block;  // where the pixel buffer is: Height rows of Width bytes
  int16_t X;
  int16_t Y;
  int16_t Width;
  int16_t Height;
  uint16_t Tag;
  int16_t HotX;
  int16_t HotY;
};
static_assert(sizeof(PictureRecord) == 25);
static_assert(offsetof(PictureRecord, X) == 11);
static_assert(offsetof(PictureRecord, Tag) == 19);
static_assert(offsetof(PictureRecord, HotY) == 23);

// 6-bit red, green and blue per colour; the extra bytes travel with it, never to the DAC.
struct __attribute__((packed)) PaletteBlock {
  uint8_t Colours[256][3];
  uint8_t Extra[32];
};
static_assert(sizeof(PaletteBlock) == 800);
