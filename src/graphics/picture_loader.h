// Pictures and palettes from the resource library.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/picture.h"
#include "resource/resource_library.h"

constexpr int16_t Centred = int16_t(0x8000);

// The memory report around picture allocations: off, and nothing turns it on.
constexpr bool DebugMemReport = false;

// A missing entry is error 21, a buffer that cannot be had error 18 (graphics module).
void LoadPicture(LibraryFile& Lib, std::string_view Name, PictureRecord& Pic, int16_t X, int16_t Y,
                 uint8_t Tag, int16_t HotX, int16_t HotY, uint8_t Where);
// A missing entry leaves Pal as it was; an entry without a palette gives all white.
void LoadPalette(LibraryFile& Lib, std::string_view Name, PaletteBlock& Pal);
void AllocPicture(uint8_t Where, PictureRecord& Pic, int16_t Width, int16_t Height);
void MemoryReport();
