// The processor as the program sees it: registers for service calls, the flags register of
// its class, the interrupt flag, the vector table, and native code at far addresses.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/clock_internal.h"
#include "platform/core/memory.h"

namespace pc {

struct Regs {
  union {
    uint32_t eax = 0;
    uint16_t ax;
    struct {
      uint8_t al, ah;
    };
  };
  union {
    uint32_t ebx = 0;
    uint16_t bx;
    struct {
      uint8_t bl, bh;
    };
  };
  union {
    uint32_t ecx = 0;
    uint16_t cx;
    struct {
      uint8_t cl, ch;
    };
  };
  union {
    uint32_t edx = 0;
    uint16_t dx;
    struct {
      uint8_t dl, dh;
    };
  };
  uint16_t si = 0, di = 0, bp = 0, ds = 0, es = 0;
  uint16_t flags = 0;

  static constexpr uint16_t kCarry = 0x0001;
  static constexpr uint16_t kZero = 0x0040;
  bool Carry() const { return flags & kCarry; }
  bool Zero() const { return flags & kZero; }
  void SetCarry(bool on) { flags = on ? (flags | kCarry) : (flags & ~kCarry); }
  void SetZero(bool on) { flags = on ? (flags | kZero) : (flags & ~kZero); }
};

enum class CpuClass : uint8_t { k8086 = 0, k8088 = 1, k80286 = 2, k80386 = 3, k80486 = 4 };

void SetCpuClass(CpuClass c);
CpuClass GetCpuClass();

// The flags register as PUSHF(D)/POPF(D) see it: bits a class cannot change read back
// as that class wires them. Bit 9 is the interrupt flag.
uint32_t ReadFlags();
void WriteFlags(uint32_t value);
// Bytes of instruction prefetch queue: 6 on the 8086, 4 on the 8088 (and later classes).
int PrefetchQueueBytes();

namespace detail {
constexpr uint32_t kInterruptFlag = 0x0200;
extern uint32_t g_flags;
extern int g_handler_depth;
}  // namespace detail

inline bool InterruptsEnabled() { return detail::g_flags & detail::kInterruptFlag; }

inline void DisableInterrupts() { detail::g_flags &= ~detail::kInterruptFlag; }  // CLI
inline void EnableInterrupts() {                                                 // STI
  detail::g_flags |= detail::kInterruptFlag;
  ClockInterruptFlagChanged(true);
}

// True while a hardware interrupt handler runs (the clock stands still then).
inline bool InHandler() { return detail::g_handler_depth > 0; }

// Native code: a C++ function placed at a far code address.
using NativeCode = void (*)(Regs&);
// Places fn at a fixed address (BIOS, DOS and driver entry points).
void PlaceCode(FarPtr at, NativeCode fn);
// The address of a program function, given on first use in the program's code segment.
FarPtr CodeAddress(NativeCode fn);
NativeCode CodeAt(FarPtr at);
void ClearCode();

// The vector table at 0000:0000.
FarPtr GetVector(uint8_t n);
void SetVector(uint8_t n, FarPtr handler);

// INT n: flags saved, interrupt flag cleared, the code at vector n run, flags restored.
// A vector at no code is a bare IRET.
void Intr(uint8_t n, Regs& r);
// Calls the code at a far address as an interrupt (PUSHF; CALL FAR), as handlers chain.
void CallAsInterrupt(FarPtr handler);
void CallAsInterrupt(FarPtr handler, Regs& r);

// A hardware interrupt taken through vector n: run with the clock standing still.
void DeliverHardwareInterrupt(uint8_t vector);

// Code addresses for reports: a source file's fixed code segment and a line as offset.
FarPtr SourceAddress(const char* file, unsigned line);
// The same for a call known by the function it stands in and its order there (1 for the
// first): its offset stays however the lines around it move.
FarPtr CallAddress(const char* file, std::string_view function, unsigned order);

void ResetCpu();

}  // namespace pc
