/*
 * Holds the globals of the playing position and channels; PlayerStart sets their initial values.
 */
#include "player/player_state.h"

pc::Volatile<uint8_t> Playing;
pc::Volatile<uint16_t> Speed;
pc::Volatile<uint16_t> TickCount;
pc::Volatile<uint16_t> Row;
pc::Volatile<uint16_t> CurPattern;
pc::Volatile<uint16_t> OrderPos;
pc::Volatile<uint8_t> ScopeCapture;
ChannelStateRecord ChannelState[8];
