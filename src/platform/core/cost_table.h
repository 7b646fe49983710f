// What each foreground action costs in virtual time: a 486 at 66 MHz on an 8 MHz ISA bus.
// Key scripts and load times follow these figures; change them only with a reason.
#pragma once

#include "platform/core/clock.h"

namespace pc::cost {

constexpr Time kPortAccess = Micros(1);
constexpr Time kVolatileAccess = Micros(0.03);
constexpr Time kBiosVideoCall = Micros(15);
constexpr Time kBiosCall = Micros(5);
constexpr Time kDosCall = Micros(20);
constexpr Time kDosByte = Micros(0.05);  // per byte moved by a DOS read
constexpr Time kEmsCall = Micros(10);
constexpr Time kConsoleChar = Micros(1);
constexpr Time kPollPass = Micros(0.18);  // one pass of a test, short jump and count loop

}  // namespace pc::cost
