/*
 * Turns host key input into PC makes and breaks: input with real releases passes straight through,
 * while other input becomes a chord whose breaks a timer makes up.
 */
#include "host/live_keys.h"

namespace host {

LiveKeys::~LiveKeys() {
  if (tap_break_) pc::Cancel(tap_break_);
}

void LiveKeys::Event(PcKey key, KeyEventType type) {
  ReleaseTap();
  if (type == KeyEventType::kRelease) {
    FeedBreak(key);
  } else {
    FeedMake(key);
  }
}

void LiveKeys::Tap(PcKey key, bool shift, bool alt, bool ctrl) {
  std::vector<PcKey> chord;
  if (ctrl) chord.push_back(pc_keys::kLeftCtrl);
  if (alt) chord.push_back(pc_keys::kLeftAlt);
  if (shift) chord.push_back(pc_keys::kLeftShift);
  chord.push_back(key);
  // A repeat of the held chord makes only the key again, leaves its modifiers down and restarts
  // the release timer.
  if (chord == tap_) {
    pc::Cancel(tap_break_);
    FeedMake(key);
  } else {
    ReleaseTap();
    for (PcKey k : chord) FeedMake(k);
    tap_ = chord;
  }
  tap_break_ = pc::ScheduleAt(pc::Now() + kMadeUpBreak, [this] {
    // This event has already fired, so its id is cleared first and ReleaseTap does not cancel it.
    tap_break_ = 0;
    ReleaseTap();
  });
}

void LiveKeys::Take(const TerminalInput& in, bool real_releases) {
  if (in.kind != TerminalInput::kKey) return;
  if (real_releases) {
    Event(in.key, in.type);
  } else {
    Tap(in.key, in.shift, in.alt, in.ctrl);
  }
}

void LiveKeys::ReleaseTap() {
  if (tap_break_) {
    pc::Cancel(tap_break_);
    tap_break_ = 0;
  }
  for (auto it = tap_.rbegin(); it != tap_.rend(); ++it) FeedBreak(*it);
  tap_.clear();
}

}  // namespace host
