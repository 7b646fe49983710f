// The run-time's buffers for DOS calls, in the region machine.h sets aside for them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/machine.h"

namespace pc::rtl {

constexpr uint16_t kBufferSeg = uint16_t(kDosBuffersLinear >> 4);
constexpr FarPtr kPathBuffer{0x0000, kBufferSeg};  // ASCIIZ names, 256 bytes
constexpr FarPtr kDtaBuffer{0x0100, kBufferSeg};   // the DTA of find first and next
constexpr FarPtr kTextBuffer{0x0200, kBufferSeg};  // standard output, in pieces
constexpr uint16_t kTextBufferSize = 0x800;
static_assert(kTextBuffer.Linear() + kTextBufferSize <= 0x4000);

// Puts name into the path buffer as ASCIIZ (cut at 255 characters) and returns it.
FarPtr PathArgument(std::string_view name);

}  // namespace pc::rtl
