#include "platform/core/memory.h"

#include <cstring>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace pc {

namespace {
// 64 KB of slack past the end, as the segment wrap-around of the HMA would give. Zero from
// the start without a store, and in whole pages of its own.
constexpr size_t kPage = 4096;
alignas(kPage) uint8_t g_store[kMemorySize + 0x10000];
static_assert(sizeof(g_store) % kPage == 0);
}  // namespace

namespace detail {
uint8_t* g_memory = g_store;
}

// A run touches a few dozen pages of the PC's memory. The first clearing finds the pages
// as the system gave them, most never touched: on Linux they are handed back, to come again
// zero where they are next touched. Later ones find them in use, and zeros are stored.
void ClearMemory() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  static bool first = true;
  if (first) {
    first = false;
    if (madvise(g_store, sizeof(g_store), MADV_DONTNEED) == 0) return;
  }
#endif
  std::memset(g_store, 0, sizeof(g_store));
}

}  // namespace pc
