// Playing one module: loading, the play loop with its keys and views, and disposal.
#pragma once

#include <cstdint>

#include "platform/rtl/pstring.h"

extern uint16_t ViewMode;  // 0 text, 1 oscilloscope, 2 spectrum
extern uint8_t FirstShownChannel;

void PlayModuleStart();  // program-start values; part of the main module's start
void PlayModule(const pc::PString<255>& FileName);
