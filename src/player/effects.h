// The effects that act once at the start of a row: jump, volume, break and speed.
#pragma once

#include <cstdint>

// For channel c of the row being processed, with its voice selected.
void ApplyEffect(uint8_t Channel, uint8_t Effect, uint8_t Param);
