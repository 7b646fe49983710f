// The reader of MOD files, and the periods of the 60 notes.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/rtl/pstring.h"

// Periods of the notes C-0 to B-4 at indexes 1 to 60; index 0 (no note) holds 0.
extern const uint16_t PeriodTable[61];

constexpr uint32_t TagOffset = 1080;
// The channels of a file whose 4-byte tag at TagOffset is Tag; 0 for a tag it does not know.
uint8_t ChannelsOfTag(std::string_view Tag);

// Loads the module into a new record at CurrentMod; returns only on success.
void LoadMod(const pc::PString<255>& FileName);
