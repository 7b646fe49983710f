// The song's end after a number of passes through its loop point: the first (position, row)
// that the song's own path from (0, 0) enters a second time. The player acts on jumps and
// breaks only at the start of a row, so that path is fixed by the song and is followed
// once, when the song starts; the position and row keys do not change it.
#pragma once

#include <cstdint>

#include "platform/core/volatile.h"

// Passes through the loop point before the song ends; 0: no limit. Read from the DOS
// environment when the player starts, as a number of passes in LoopLimitVariable.
extern uint16_t LoopLimit;
// Set by the position and row keys: at its next row the sequencer looks where play goes
// from there.
extern pc::Volatile<uint8_t> PlayMoved;

constexpr const char* LoopLimitVariable = "QVLOOPS";

void LoopLimitStart();  // program-start values
void ReadLoopLimit();
// The song's own path from (0, 0), with the song reset.
void FindLoopPoint();
// After a key: play goes on from FromRow of Pattern at Position. Where its path never
// reaches the song's loop point, the first point it enters a second time counts instead.
void FollowMovedPlay(uint16_t Position, uint16_t Pattern, uint16_t FromRow);
// The sequencer's own advance is about to enter Position at EntryRow; true when that is
// the loop point for the (LoopLimit + 1)-th time, so the song ends instead.
bool LoopLimitReached(uint16_t Position, uint16_t EntryRow);
