// The GUSMOD module's start and exit: ULTRASND read, card found, reset and hooked.
#pragma once

void GusModStart();  // the module's start routine
void GUS_SetIRQ();
