// The INT 1Ch and INT 08h vectors found at program start, and the user tick hook.
#pragma once

#include "platform/core/memory.h"

extern pc::FarPtr OldInt1C;
extern pc::FarPtr OldInt08;

void SetInt1C(pc::FarPtr Handler);
void RestoreInt1C();
