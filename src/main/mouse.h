// The mouse module: one reset call at start-up; nothing reads the answer.
#pragma once

#include <cstdint>

extern uint8_t MousePresent;

void MouseStart();  // the module's start routine
