/*
 * Compares load and wait counters between successive calls, so each Busy() call ends one measuring
 * period and starts the next.
 */
#include "host/run/busy_watch.h"

#include "platform/devices/gf1/gf1.h"

namespace host {

namespace {

bool AnyVoiceRuns() {
  const pc::Gf1Card* card = pc::TheGf1();
  if (!card) return false;
  for (unsigned v = 0; v < card->ActiveVoices(); ++v) {
    if (card->Voice(v).Running()) return true;
  }
  return false;
}

}  // namespace

BusyWatch::BusyWatch() : loads_(pc::SharedLoads()), waits_(pc::Waits()) {}

bool BusyWatch::Busy() {
  uint64_t loads = pc::SharedLoads(), waits = pc::Waits();
  // With no new wait, 63 new loads count as busy, 64 as waiting.
  bool waiting = loads - loads_ >= kWaitingLoads || waits != waits_;
  loads_ = loads;
  waits_ = waits;
  // A running voice also ends the grace period, so later silence needs a new busy period first.
  if (AnyVoiceRuns()) {
    after_busy_ = false;
    return false;
  }
  if (!waiting) {
    after_busy_ = true;
    busy_until_ = pc::Now();
    return true;
  }
  if (after_busy_ && pc::Now() - busy_until_ < kFirstRowWithin) return true;
  after_busy_ = false;
  return false;
}

}  // namespace host
