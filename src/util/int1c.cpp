/*
 * Points interrupt 1Ch at a given handler or back at OldInt1C.
 */
#include "util/int1c.h"

#include "platform/dos/dos_services.h"

pc::FarPtr OldInt1C{};
pc::FarPtr OldInt08{};

void SetInt1C(pc::FarPtr Handler) { pc::SetIntVec(0x1C, Handler); }

void RestoreInt1C() { pc::SetIntVec(0x1C, OldInt1C); }
