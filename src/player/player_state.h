// The player's position and per-channel state, shared between the timer handler and the
// front end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/volatile.h"

extern pc::Volatile<uint8_t> Playing;
extern pc::Volatile<uint16_t> Speed;  // ticks per row
extern pc::Volatile<uint16_t> TickCount;
extern pc::Volatile<uint16_t> Row;
extern pc::Volatile<uint16_t> CurPattern;
extern pc::Volatile<uint16_t> OrderPos;
extern pc::Volatile<uint8_t> ScopeCapture;

// Every field is a byte, so the record has no padding.
struct ChannelStateRecord {
  pc::Volatile<uint8_t> On;
  uint8_t Reserved;
  pc::Volatile<uint8_t> Level;  // 0..128
  int8_t Scope[80];             // the next sample bytes from the voice's position, channels 0..3
};
static_assert(sizeof(ChannelStateRecord) == 83);
static_assert(offsetof(ChannelStateRecord, Level) == 2);
static_assert(offsetof(ChannelStateRecord, Scope) == 3);

extern ChannelStateRecord ChannelState[8];
