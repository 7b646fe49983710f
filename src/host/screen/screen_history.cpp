/*
 * Queues screens in order of time as the PC makes them and hands back the one that matches the
 * sound, dropping those already passed.
 */
#include "host/screen/screen_history.h"

namespace host {

void ScreenHistory::Keep(pc::Time at) {
  CaptureScreen(scratch_);
  if (!kept_.empty() && kept_.back().screen == scratch_) return;
  if (kept_.size() == kMostScreensKept) kept_.pop_front();
  kept_.push_back({at, scratch_});
}

const ScreenState* ScreenHistory::At(pc::Time heard) {
  while (kept_.size() > 1 && kept_[1].at <= heard) kept_.pop_front();
  // With screens kept at 10, 20 and 30, hearing 25 drops the first and returns the one from 20.
  if (kept_.empty() || kept_.front().at > heard) return nullptr;
  return &kept_.front().screen;
}

}  // namespace host
