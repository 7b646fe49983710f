#include "platform/core/memory.h"

#include <vector>

namespace pc {

namespace {
// 64 KB of slack past the end, as the segment wrap-around of the HMA would give.
std::vector<uint8_t> g_store(kMemorySize + 0x10000, 0);
}  // namespace

namespace detail {
uint8_t* g_memory = g_store.data();
}

void ClearMemory() { std::fill(g_store.begin(), g_store.end(), 0); }

}  // namespace pc
