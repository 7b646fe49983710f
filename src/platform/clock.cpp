/*
 * Keeps a simulated time that moves only when code spends it or waits. AdvanceTo runs the queued
 * events in time order up to its target and delivers pending interrupts after each, at that
 * event's time. Spend, Poll and the waits also take a requested user break, which halts with code
 * 255.
 */
#include "platform/clock.h"

#include <atomic>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/cost_table.h"
#include "platform/cpu.h"
#include "platform/pic.h"
#include "platform/runtime.h"

namespace pc {

namespace {

// events is ordered by time, then id, so events due together run in the order they were scheduled.
// times gives Cancel the other half of that key, so both maps must hold the same ids.
struct Scheduler {
  Time now = 0;
  uint64_t next_id = 1;
  std::map<std::pair<Time, EventId>, std::function<void()>> events;
  std::unordered_map<EventId, Time> times;
};

Scheduler& S() {
  static Scheduler s;
  return s;
}

std::atomic<bool> g_break_requested{false};
std::atomic<uint64_t> g_progress{0};
bool g_in_exit_chain = false;

// Runs the first due event, if any is due by target. Returns whether one ran.
bool RunOneEvent(Time target) {
  auto& s = S();
  if (s.events.empty() || s.events.begin()->first.first > target) return false;
  // The event leaves both maps before it runs, so its callback can schedule or cancel others, and
  // cancelling its own id does nothing.
  auto node = s.events.extract(s.events.begin());
  s.times.erase(node.key().second);
  // An event scheduled for a time already past runs without turning the clock back.
  if (node.key().first > s.now) s.now = node.key().first;
  g_progress.fetch_add(1, std::memory_order_relaxed);
  node.mapped()();
  return true;
}

void DeliverInterrupts() {
  if (InHandler()) return;
  while (InterruptsEnabled()) {
    int vector = ThePic().TakeDeliverable();
    if (vector < 0) break;
    DeliverHardwareInterrupt(uint8_t(vector));
  }
}

void TakeUserBreak() {
  // The request stays set here and is taken by a later check.
  if (InHandler() || g_in_exit_chain) return;
  if (g_break_requested.exchange(false)) Halt(255);
}

// Moves the clock to target event by event, taking each event's interrupts at its time.
void AdvanceTo(Time target) {
  while (RunOneEvent(target)) DeliverInterrupts();
  // A handler that waits may already have moved the clock beyond target.
  if (target > S().now) S().now = target;
  g_progress.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void SetInExitChain(bool on) { g_in_exit_chain = on; }

Time Now() { return S().now; }

EventId ScheduleAt(Time t, std::function<void()> fn) {
  auto& s = S();
  EventId id = s.next_id++;
  s.events.emplace(std::make_pair(t, id), std::move(fn));
  s.times.emplace(id, t);
  return id;
}

void Cancel(EventId id) {
  auto& s = S();
  auto it = s.times.find(id);
  if (it == s.times.end()) return;
  s.events.erase(std::make_pair(it->second, id));
  s.times.erase(it);
}

Time NextEventTime() {
  auto& s = S();
  return s.events.empty() ? kNever : s.events.begin()->first.first;
}

void Spend(Time units) {
  if (InHandler()) return;
  DeliverInterrupts();
  TakeUserBreak();
  AdvanceTo(S().now + units);
  DeliverInterrupts();
  TakeUserBreak();
}

void VolatileAccess() { Spend(cost::kVolatileAccess); }

void Poll() {
  DeliverInterrupts();
  TakeUserBreak();
}

void WaitUntil(Time t, const std::function<bool()>& until) {
  DeliverInterrupts();
  TakeUserBreak();
  while (S().now < t) {
    // Asked before each step, so the wait ends at the event that satisfied it, not at t.
    if (until && until()) return;
    Time next = NextEventTime();
    AdvanceTo(next < t ? next : t);
    DeliverInterrupts();
    TakeUserBreak();
  }
}

void WaitForEvent() {
  Time next = NextEventTime();
  if (next == kNever) return;
  AdvanceTo(next > S().now ? next : S().now);
  DeliverInterrupts();
  TakeUserBreak();
}

void RequestUserBreak() { g_break_requested.store(true); }
bool UserBreakRequested() { return g_break_requested.load(); }
uint64_t ClockProgress() { return g_progress.load(std::memory_order_relaxed); }

// next_id runs on, so an id kept from before the reset cannot cancel a new event.
void ResetClock() {
  auto& s = S();
  s.now = 0;
  s.events.clear();
  s.times.clear();
  g_break_requested.store(false);
  g_in_exit_chain = false;
}

}  // namespace pc
