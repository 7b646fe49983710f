#include "platform/memory.h"

#include <vector>

namespace pc {

namespace {
// 64 KB of slack past the end, as the segment wrap-around of the HMA would give.
std::vector<uint8_t>& Store() {
  static std::vector<uint8_t> store(kMemorySize + 0x10000, 0);
  return store;
}
}  // namespace

uint8_t* MemoryBase() { return Store().data(); }

void ClearMemory() { std::fill(Store().begin(), Store().end(), 0); }

FarPtr FarPtr::operator+(uint32_t n) const { return MakeFar(Linear() + n); }

}  // namespace pc
