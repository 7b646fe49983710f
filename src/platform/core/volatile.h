// A variable shared between an interrupt handler and the foreground. Its foreground loads
// and stores are moments at which an interrupt can arrive, as any instruction can on a
// real PC; inside a handler it is a plain load and store.
#pragma once

#include "platform/core/clock.h"
#include "platform/core/cost_table.h"

namespace pc {

namespace detail {
// Loads of shared variables in a row with nothing else done: the foreground is polling.
constexpr int kIdleLoads = 256;
}  // namespace detail

// A load of a shared variable: an interrupt window; many in a row are a poll loop.
[[gnu::always_inline]] inline void VolatileLoad() {
  if (InHandler()) return;
  ++detail::g_shared_loads;
  const Time target = detail::g_now + cost::kVolatileAccess;
  if (!detail::Quiet(target) || detail::g_idle_loads + 1 >= detail::kIdleLoads)
    return detail::VolatileLoadSlow();
  ++detail::g_idle_loads;
  detail::MoveClock(target);
}
[[gnu::always_inline]] inline void VolatileStore() {
  if (!InHandler()) Spend(cost::kVolatileAccess);
}

template <class T>
class Volatile {
 public:
  constexpr Volatile() = default;
  constexpr Volatile(T v) : value_(v) {}
  Volatile(const Volatile&) = delete;

  [[gnu::always_inline]] operator T() const {
    VolatileLoad();
    return value_;
  }
  [[gnu::always_inline]] Volatile& operator=(T v) {
    VolatileStore();
    value_ = v;
    return *this;
  }
  // One instruction, as an exchange with memory is: an interrupt comes before it or after
  // it, never between its load and its store. It costs what a store costs.
  [[gnu::always_inline]] T Exchange(T v) {
    VolatileStore();
    const T old = value_;
    value_ = v;
    return old;
  }
  Volatile& operator=(const Volatile& other) { return *this = T(other); }
  Volatile& operator+=(T v) { return *this = T(*this + v); }
  Volatile& operator-=(T v) { return *this = T(*this - v); }
  Volatile& operator++() { return *this += T(1); }
  Volatile& operator--() { return *this -= T(1); }

  // No interrupt window: for tests and start routines that set program-start values.
  T Peek() const { return value_; }
  void Set(T v) { value_ = v; }

 private:
  T value_{};
};

}  // namespace pc
