#include "main/cpu_type.h"

#include "platform/core/cpu.h"

namespace {

// Bytes from the end of the backwards string store to the decrement it overwrites: inside
// the 8086's 6-byte queue, past the 8088's 4 bytes.
constexpr int DecrementDistance = 4;

uint16_t PrefetchQueueTest() {
  uint16_t Counter = 1;
  // A prefetched decrement runs as it was fetched; a later fetch sees the no-operation.
  if (DecrementDistance < pc::PrefetchQueueBytes()) --Counter;
  return Counter;
}

}  // namespace

uint16_t GetCPUType() {
  uint32_t Saved = pc::ReadFlags();
  pc::WriteFlags(Saved & ~0xF000u);
  bool HighBitsStuck = (pc::ReadFlags() & 0xF000) == 0xF000;
  pc::WriteFlags(Saved);
  if (HighBitsStuck) return PrefetchQueueTest();

  pc::WriteFlags(Saved | 0x7000);
  bool IoplStuck = (pc::ReadFlags() & 0x7000) == 0;
  pc::WriteFlags(Saved);
  if (IoplStuck) return 2;

  // The stack is aligned to 4 first on the hardware, so setting AC cannot fault the push.
  pc::WriteFlags(Saved | 0x40000);
  bool AlignmentCheck = (pc::ReadFlags() & 0x40000) != 0;
  pc::WriteFlags(Saved);
  return AlignmentCheck ? 4 : 3;
}
