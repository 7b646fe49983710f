// The fatal-error mechanism and its shared state.
#pragma once

#include <cstdint>
#include <source_location>

#include "platform/core/memory.h"
#include "platform/rtl/pstring.h"

extern pc::PString<80> ErrorMsg;
extern uint16_t ErrorNum;
extern pc::FarPtr ErrorAt;

// Records the error and its call site and ends the program with UnitCode.
[[noreturn]] void RaiseError(uint16_t UnitCode, uint16_t ErrorCode,
                             std::source_location at = std::source_location::current());
