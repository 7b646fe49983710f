// The reader of MOD files, and the periods of the 60 notes.
#pragma once

#include <cstdint>

#include "platform/rtl/pstring.h"

// Periods of the notes C-0 to B-4 at indexes 1 to 60; index 0 (no note) holds 0.
extern const uint16_t PeriodTable[61];

// Loads the module into a new record at CurrentMod; returns only on success.
void LoadMod(const pc::PString<255>& FileName);
