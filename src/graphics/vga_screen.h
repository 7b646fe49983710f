// Mode 13h drawing: the palette, display memory at A000h and the virtual screen.
#pragma once

#include <cstdint>

#include "graphics/picture.h"
#include "platform/core/memory.h"

constexpr uint16_t ScreenWidth = 320;
constexpr uint16_t ScreenHeight = 200;
constexpr uint16_t ScreenBytes = 64000;
constexpr pc::FarPtr DisplayMemory{0, pc::kVgaGraphicsSeg};

extern PaletteBlock ActivePalette;

void InitVGAScreen();  // program-start values; part of the graphics module's start
void SetPalette();
void ClearScreen(uint8_t Colour);
void ClearVirtualScreen(uint8_t Colour);
void ShowVirtualScreen(pc::FarPtr Src);
// Pixels outside the screen are skipped.
void DrawLine(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, uint8_t Colour);
// Pic must be 320 x 200.
void CopyPicture(const PictureRecord& Pic);
// Pixels equal to Key are transparent; the sprite is clipped to the screen on every side.
void PutSprite(const PictureRecord& Pic, int16_t X, int16_t Y, int16_t Width, int16_t Height,
               uint8_t Key);
void PutSpriteDirect(const PictureRecord& Pic, int16_t X, int16_t Y, int16_t Width, int16_t Height,
                     uint8_t Key);
