#include "platform/core/memory.h"

#include <cstring>

namespace pc {

namespace {
// 64 KB of slack past the end, as the segment wrap-around of the HMA would give. Zero from
// the start without a store: the first boot's clearing is the first touch of its pages.
uint8_t g_store[kMemorySize + 0x10000];
}  // namespace

namespace detail {
uint8_t* g_memory = g_store;
}

void ClearMemory() { std::memset(g_store, 0, sizeof(g_store)); }

}  // namespace pc
