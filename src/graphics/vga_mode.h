// The VGA check and the switch between text mode 3 and the graphics mode.
#pragma once

#include <cstdint>

constexpr uint8_t GraphicsMode = 0x13;
extern bool InGraphics;

bool VGAPresent();
void SetGraphicsMode(uint8_t Mode);
void SetTextMode();
