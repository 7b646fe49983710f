// The PC's one virtual clock, the events devices put on it, and the moments at which
// the foreground spends time and can be interrupted.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/clock_internal.h"
#include "platform/core/cpu.h"

namespace pc {

constexpr Time kPitHz = 1193182;
constexpr Time kUnitsPerPitClock = 1000;
constexpr Time kUnitsPerSecond = kPitHz * kUnitsPerPitClock;
constexpr Time kNever = ~Time(0);

constexpr Time Seconds(double s) { return Time(s * double(kUnitsPerSecond) + 0.5); }
constexpr Time Micros(double us) { return Time(us * double(kUnitsPerSecond) / 1e6 + 0.5); }
constexpr double ToSeconds(Time t) { return double(t) / double(kUnitsPerSecond); }

using EventId = uint64_t;
// Runs fn when the clock reaches t (at once on the next advance when t is past).
// Events at the same time run in the order they were scheduled.
EventId ScheduleAt(Time t, std::function<void()> fn);
// As many ScheduleAt calls, one for each (time, fn) in time order, at once.
void ScheduleInOrder(std::vector<std::pair<Time, std::function<void()>>> timed);
void Cancel(EventId id);
Time NextEventTime();

namespace detail {
void SpendSlow(Time units);
void VolatileLoadSlow();
}  // namespace detail

inline Time Now() { return detail::g_now; }

// The foreground spends time: the clock moves on, due events run, and due interrupts
// are taken if the interrupt flag is set. Inside a handler the clock stands still.
inline void Spend(Time units) {
  const Time target = detail::g_now + units;
  if (!detail::Quiet(target)) return detail::SpendSlow(units);
  detail::g_idle_loads = 0;
  detail::MoveClock(target);
}

// A wait that does not spin the host: the clock moves from event to event, with
// interrupts taken, until t. `until` may end the wait early; it is tested after each event.
void WaitUntil(Time t, const std::function<bool()>& until = {});
// Moves the clock to the next event and runs it (with interrupts taken).
void WaitForEvent();

// Takes due events and interrupts without spending time, at an interrupt window.
void Poll();

// The user break (Ctrl-C, SIGTERM, a closed window, the end of a time limit). It is taken
// at the next foreground access as Halt(255). Safe to call from a signal handler.
void RequestUserBreak();
bool UserBreakRequested();

// Counts every advance of the clock, for the watchdog on another thread.
uint64_t ClockProgress();

// Loads of shared variables by the foreground since the clock was reset: a program that
// polls its keyboard or waits on an interrupt makes them; one that loads a file does not.
uint64_t SharedLoads();
// The events the foreground has waited for in WaitUntil and WaitForEvent since then.
uint64_t Waits();

// Back to time 0 with no events.
void ResetClock();

}  // namespace pc
