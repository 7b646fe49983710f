// The song's end after a number of passes: the sequencer records the positions it enters,
// each with its row, and the first one entered a second time at the same row is the loop
// point.
#pragma once

#include <cstdint>

#include "platform/core/volatile.h"

// Passes through the loop point before the song ends; 0: no limit.
// A setting of the run, given before the program starts; no start routine changes it.
extern uint16_t LoopLimit;
// Set by the position and row keys: the sequencer starts its record afresh at its next row.
extern pc::Volatile<uint8_t> ForgetEntered;

void LoopLimitStart();  // program-start values
// The record afresh, with (Position, EntryRow) as its first entry.
void StartEntered(uint16_t Position, uint16_t EntryRow);
// Records that play is about to enter Position at EntryRow; true when that is the loop
// point for the (LoopLimit + 1)-th time, so the song ends instead.
bool LoopLimitReached(uint16_t Position, uint16_t EntryRow);
