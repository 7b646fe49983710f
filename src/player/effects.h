// The effects that act once at the start of a row: jump, volume, break and speed.
#pragma once

#include <cstdint>

constexpr uint8_t PositionJumpEffect = 0x0B, PatternBreakEffect = 0x0D;

// For channel c of the row being processed, with its voice selected.
void ApplyEffect(uint8_t Channel, uint8_t Effect, uint8_t Param);
// The row a pattern break goes to: its parameter as two decimal digits, high nibble first.
uint16_t BreakRow(uint8_t Param);
