/*
 * Manages a range of the PC's memory with a first-fit list kept outside it, in a host map from
 * start address to length. TryGetMem cuts blocks from the front of a free one, and FreeMem puts
 * them back and merges neighbours. HeapInit must come first, as the map starts empty.
 */
#include "platform/rtl/heap.h"

#include <iterator>
#include <map>

#include "platform/rtl/runtime.h"

namespace pc {

namespace {

constexpr uint32_t kGranule = 8;

// Free blocks by linear start address; neighbours are merged on release.
std::map<uint32_t, uint32_t>& FreeBlocks() {
  static std::map<uint32_t, uint32_t> blocks;
  return blocks;
}

uint32_t Round(uint32_t size) { return (size + kGranule - 1) & ~(kGranule - 1); }

}  // namespace

void HeapInit(uint32_t base_linear, uint32_t size) {
  auto& blocks = FreeBlocks();
  blocks.clear();
  // The start moves up and the length down to multiples of 8: 100 bytes at 1003h become 88 bytes
  // at 1008h.
  uint32_t base = Round(base_linear);
  size -= base - base_linear;
  size &= ~(kGranule - 1);
  if (size > 0) blocks.emplace(base, size);
}

FarPtr TryGetMem(uint32_t size) {
  uint32_t want = Round(size == 0 ? 1 : size);
  auto& blocks = FreeBlocks();
  for (auto it = blocks.begin(); it != blocks.end(); ++it) {
    if (it->second < want) continue;
    uint32_t at = it->first;
    uint32_t rest = it->second - want;
    blocks.erase(it);
    if (rest > 0) blocks.emplace(at + want, rest);
    // A run-time gives normalised pointers: offset below 16, here always 0 or 8.
    return MakeFar(at);
  }
  return kNull;
}

FarPtr GetMem(uint32_t size, std::source_location at) {
  FarPtr p = TryGetMem(size);
  if (p.IsNull()) RunError(203, at);
  return p;
}

// No size is stored with a block, so the caller must pass the size it asked for. Freeing 20 bytes
// returns 24.
void FreeMem(FarPtr p, uint32_t size) {
  if (p.IsNull()) return;
  uint32_t start = p.Linear();
  uint32_t len = Round(size == 0 ? 1 : size);
  auto& blocks = FreeBlocks();
  auto next = blocks.lower_bound(start);
  if (next != blocks.end() && next->first == start + len) {
    len += next->second;
    next = blocks.erase(next);
  }
  // next is now the first free block behind the released one, so the entry before it is the only
  // one that can end at start.
  if (next != blocks.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      prev->second += len;
      return;
    }
  }
  blocks.emplace(start, len);
}

uint32_t MemAvail() {
  uint32_t total = 0;
  for (auto& [at, size] : FreeBlocks()) total += size;
  return total;
}

uint32_t MaxAvail() {
  uint32_t best = 0;
  for (auto& [at, size] : FreeBlocks()) best = size > best ? size : best;
  return best;
}

}  // namespace pc
