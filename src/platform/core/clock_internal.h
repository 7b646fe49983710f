// The clock's quick path: what Spend and shared-variable loads test inline, and the two
// calls through which the interrupt controller and the processor tell the clock that an
// interrupt may now be due. Only the clock, shared variables and those two devices use it.
#pragma once

#include <atomic>
#include <cstdint>

namespace pc {

// Virtual time in thousandths of an 8254 input clock (1 193 182 Hz).
using Time = uint64_t;

namespace detail {
extern Time g_now;
extern Time g_next_time;         // of the first event
extern int g_idle_loads;         // shared-variable loads in a row with nothing else done
extern uint64_t g_shared_loads;  // by the foreground, ever
extern bool g_request_ready;     // the 8259 has a request for the processor
// Spending that keeps the clock below this only moves the clock: it is at most the first
// event's time, and 0 while a request waits with the interrupt flag set or a user break
// waits, so also throughout a handler. What lowers it lowers it at once; the foreground's
// slow path raises it again.
extern std::atomic<Time> g_quiet_until;
extern std::atomic<uint64_t> g_progress;

inline bool Quiet(Time target) { return target < g_quiet_until.load(std::memory_order_relaxed); }
inline void MoveClock(Time target) {
  g_now = target;
  g_progress.store(target, std::memory_order_relaxed);
}
}  // namespace detail

// The 8259's request for the processor came or went.
void ClockRequestChanged(bool ready, bool interrupts_enabled);

// The processor's interrupt flag was written: with a request waiting, the next interrupt
// window takes it.
inline void ClockInterruptFlagChanged(bool interrupts_enabled) {
  if (interrupts_enabled && detail::g_request_ready)
    detail::g_quiet_until.store(0, std::memory_order_relaxed);
}

}  // namespace pc
