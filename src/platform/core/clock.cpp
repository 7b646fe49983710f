#include "platform/core/clock.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "platform/core/cost_table.h"
#include "platform/core/cpu.h"
#include "platform/core/volatile.h"
#include "platform/devices/pic.h"
#include "platform/rtl/runtime.h"

namespace pc {

namespace {

struct Event {
  Time at;
  EventId id;
  std::function<void()> fn;
};

// Few events are ever queued (the timer's next tick, a wait, a key): a vector kept in
// order, the first due last, is cheaper than a tree for the timer's thousand a second.
struct Scheduler {
  uint64_t next_id = 1;
  std::vector<Event> events;  // latest first
};

Scheduler g_scheduler;
Scheduler& S() { return g_scheduler; }

std::atomic<bool> g_break_requested{false};
using detail::g_idle_loads;
using detail::g_next_time;
using detail::g_now;
using detail::g_progress;
using detail::g_quiet_until;

void UpdateNextTime() {
  g_next_time = g_scheduler.events.empty() ? kNever : g_scheduler.events.back().at;
}

bool g_in_exit_chain = false;
uint64_t g_waits = 0;  // events waited for by the foreground

// Runs the first due event, if any is due by target. Returns whether one ran.
bool RunOneEvent(Time target) {
  auto& s = S();
  if (g_next_time > target) return false;
  Event event = std::move(s.events.back());
  s.events.pop_back();
  UpdateNextTime();
  if (event.at > g_now) g_now = event.at;
  event.fn();
  return true;
}

void DeliverInterrupts() {
  if (InHandler()) return;
  while (InterruptsEnabled() && ThePic().HasDeliverable())
    DeliverHardwareInterrupt(uint8_t(ThePic().TakeDeliverable()));
}

void TakeUserBreak() {
  if (!g_break_requested.load(std::memory_order_relaxed)) return;
  if (InHandler() || g_in_exit_chain) return;
  if (g_break_requested.exchange(false)) Halt(255);
}

// Moves the clock to target event by event, taking each event's interrupts at its time.
void AdvanceTo(Time target) {
  while (RunOneEvent(target)) DeliverInterrupts();
  if (target > g_now) g_now = target;
  g_progress.store(g_now, std::memory_order_relaxed);
}

// The quick path's bound once the foreground's slow path, the only one to raise it, has
// taken every interrupt it could.
void SetQuiet() {
  const bool stop = g_break_requested.load(std::memory_order_relaxed);
  g_quiet_until.store(stop ? 0 : g_next_time, std::memory_order_relaxed);
  // A break requested meanwhile is not undone (one from another thread is taken by the next
  // event at the latest).
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (g_break_requested.load(std::memory_order_relaxed))
    g_quiet_until.store(0, std::memory_order_relaxed);
}

// The foreground spends time (InHandler already tested).
void SpendNow(Time units) {
  DeliverInterrupts();
  TakeUserBreak();
  Time target = g_now + units;
  if (target < g_next_time) {
    g_now = target;
    g_progress.store(target, std::memory_order_relaxed);
  } else {
    AdvanceTo(target);
    DeliverInterrupts();
    TakeUserBreak();
  }
  SetQuiet();
}

// A poll loop changes nothing until an interrupt does: the clock goes to the next event.
void SkipPoll() {
  g_idle_loads = 0;
  Time next = g_next_time;
  Time least = g_now + cost::kVolatileAccess;
  SpendNow((next != kNever && next > least ? next : least) - g_now);
}

}  // namespace

namespace detail {
Time g_now = 0;
Time g_next_time = kNever;
int g_idle_loads = 0;
uint64_t g_shared_loads = 0;
bool g_request_ready = false;
std::atomic<uint64_t> g_progress{0};

std::atomic<Time> g_quiet_until{0};
}  // namespace detail

// The quick path looks at this instead of the 8259 (there is one per PC).
void ClockRequestChanged(bool ready, bool interrupts_enabled) {
  detail::g_request_ready = ready;
  ClockInterruptFlagChanged(interrupts_enabled);
}

namespace detail {

void SpendSlow(Time units) {
  if (InHandler()) return;
  g_idle_loads = 0;
  SpendNow(units);
}

// Reached from the foreground only: shared loads in a handler are plain loads.
void VolatileLoadSlow() {
  if (++g_idle_loads < detail::kIdleLoads) return SpendNow(cost::kVolatileAccess);
  SkipPoll();
}
}  // namespace detail

uint64_t SharedLoads() { return detail::g_shared_loads; }
uint64_t Waits() { return g_waits; }

void SetInExitChain(bool on) { g_in_exit_chain = on; }

void NoteScheduled(Time t) {
  if (t < g_next_time) g_next_time = t;
  if (t < g_quiet_until.load(std::memory_order_relaxed))
    g_quiet_until.store(t, std::memory_order_relaxed);
}

EventId ScheduleAt(Time t, std::function<void()> fn) {
  auto& s = S();
  EventId id = s.next_id++;
  // Behind the events already queued for the same time, which run first. Searched from the
  // first due, as most events fall due soon, however many lie further ahead.
  auto later =
      std::find_if(s.events.rbegin(), s.events.rend(), [t](const Event& e) { return e.at > t; });
  s.events.insert(later.base(), Event{t, id, std::move(fn)});
  NoteScheduled(t);
  return id;
}

void ScheduleInOrder(std::vector<std::pair<Time, std::function<void()>>> timed) {
  auto& s = S();
  std::vector<Event> batch;
  batch.reserve(timed.size());
  for (auto it = timed.rbegin(); it != timed.rend(); ++it) {
    batch.push_back(
        Event{it->first, s.next_id + EventId(timed.rend() - it - 1), std::move(it->second)});
  }
  s.next_id += timed.size();
  // Latest first; of events at one time, the last scheduled first.
  std::vector<Event> merged;
  merged.reserve(s.events.size() + batch.size());
  std::merge(std::make_move_iterator(s.events.begin()), std::make_move_iterator(s.events.end()),
             std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()),
             std::back_inserter(merged), [](const Event& a, const Event& b) {
               return a.at > b.at || (a.at == b.at && a.id > b.id);
             });
  s.events = std::move(merged);
  if (!s.events.empty()) NoteScheduled(s.events.back().at);
}

void Cancel(EventId id) {
  auto& s = S();
  auto it =
      std::find_if(s.events.rbegin(), s.events.rend(), [id](const Event& e) { return e.id == id; });
  if (it == s.events.rend()) return;
  s.events.erase(std::next(it).base());
  UpdateNextTime();
}

Time NextEventTime() { return g_next_time; }

void Poll() {
  DeliverInterrupts();
  TakeUserBreak();
}

void WaitUntil(Time t, const std::function<bool()>& until) {
  DeliverInterrupts();
  TakeUserBreak();
  while (g_now < t) {
    if (until && until()) return;
    ++g_waits;
    Time next = NextEventTime();
    AdvanceTo(next < t ? next : t);
    DeliverInterrupts();
    TakeUserBreak();
  }
}

void WaitForEvent() {
  Time next = NextEventTime();
  if (next == kNever) return;
  ++g_waits;
  AdvanceTo(next > g_now ? next : g_now);
  DeliverInterrupts();
  TakeUserBreak();
}

void RequestUserBreak() {
  g_break_requested.store(true);
  g_quiet_until.store(0);
}
bool UserBreakRequested() { return g_break_requested.load(); }
uint64_t ClockProgress() { return g_progress.load(std::memory_order_relaxed); }

void ResetClock() {
  auto& s = S();
  g_now = 0;
  s.events.clear();
  g_next_time = kNever;
  g_idle_loads = 0;
  detail::g_shared_loads = 0;
  g_waits = 0;
  g_break_requested.store(false);
  g_quiet_until.store(0);
  g_in_exit_chain = false;
}

}  // namespace pc
