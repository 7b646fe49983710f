// The VGA's colours and blinking as every picture of its screen shows them.
#pragma once

#include <cstdint>

#include "platform/core/clock.h"
#include "platform/devices/vga.h"

namespace host {

// The VGA blinks characters every 32 frames of its 70 Hz.
constexpr pc::Time kBlinkHalfPeriod = pc::Seconds(32.0 / 70);

using Rgb = uint32_t;  // 0xRRGGBB

// A 6-bit DAC entry in 8-bit colour.
Rgb ToRgb(pc::DacEntry e);

}  // namespace host
