/*
 * Carries live keys to the PC's keyboard controller, with breaks timed so that a quick tap is
 * still seen. Take sends a decoded key to Event when the source reports releases, else to Tap,
 * which makes up the break itself. Both first offer a press to the host, and only what it declines
 * reaches FeedMake. held_ lists keys the PC sees as down through Event, tap_ those down through
 * Tap; delayed breaks are clock events that must not outlive the object.
 */
#include "host/keys/live_keys.h"

#include <algorithm>

namespace host {

LiveKeys::~LiveKeys() {
  // The pending callbacks hold this, so none may stay on the clock.
  if (tap_break_) pc::Cancel(tap_break_);
  for (const Held& h : held_) {
    if (h.late_break) pc::Cancel(h.late_break);
  }
}

bool LiveKeys::ModifierHeld() const {
  using namespace pc_keys;
  return std::any_of(held_.begin(), held_.end(), [](const Held& h) {
    for (PcKey m : {kLeftShift, kRightShift, kLeftCtrl, kRightCtrl, kLeftAlt, kRightAlt}) {
      // A key whose break is waiting has already been let go by the user, so it no longer
      // modifies.
      if (h.key == m && !h.late_break) return true;
    }
    return false;
  });
}

bool LiveKeys::AltHeld() const {
  return std::any_of(held_.begin(), held_.end(), [](const Held& h) {
    return (h.key == pc_keys::kLeftAlt || h.key == pc_keys::kRightAlt) && !h.late_break;
  });
}

void LiveKeys::NoteQuit(PcKey key, bool alt) {
  if (host_ && alt && key == pc_keys::kX) host_->Quit();
}

bool LiveKeys::HostTakes(PcKey key, bool modified) {
  if (!host_ || modified || !host_->Press(key)) return false;
  // This calls back into HostTakes, but only once: Press declines Esc, which then goes on to the
  // PC.
  if (host_->EndsSong()) Tap(pc_keys::kEsc, false, false, false);
  return true;
}

void LiveKeys::Event(PcKey key, KeyEventType type) {
  // A key the host took stays the host's until its release, even if a modifier goes down
  // meanwhile; otherwise the PC would see repeats or a break without a make.
  auto own = std::find(host_held_.begin(), host_held_.end(), key);
  if (own != host_held_.end()) {
    if (type == KeyEventType::kRelease) host_held_.erase(own);
    return;
  }
  if (type == KeyEventType::kPress && HostTakes(key, ModifierHeld())) {
    host_held_.push_back(key);
    return;
  }
  ReleaseTap();
  auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.key == key; });
  if (type == KeyEventType::kPress) NoteQuit(key, AltHeld());
  if (type != KeyEventType::kRelease) {
    if (held != held_.end() && held->late_break) {
      BreakNow(key);  // pressed again before its release reached the PC
      // BreakNow has erased the entry, so the iterator is dead and the key counts as newly
      // pressed.
      held = held_.end();
    }
    FeedMake(key);
    if (held == held_.end()) held_.push_back({key, pc::Now(), 0});
    return;
  }
  if (held == held_.end()) {
    FeedBreak(key);
    return;
  }
  // Pressed at 1.000 s and let go at 1.010 s, the key breaks at 1.040 s; let go at 1.200 s, it
  // breaks at once.
  pc::Time due = held->made_at + kMadeUpBreak;
  if (pc::Now() >= due) {
    held_.erase(held);
    FeedBreak(key);
    return;
  }
  if (!held->late_break) held->late_break = pc::ScheduleAt(due, [this, key] { BreakNow(key); });
}

void LiveKeys::BreakNow(PcKey key) {
  auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.key == key; });
  if (held == held_.end()) return;
  if (held->late_break) pc::Cancel(held->late_break);
  held_.erase(held);
  FeedBreak(key);
}

void LiveKeys::Tap(PcKey key, bool shift, bool alt, bool ctrl) {
  if (HostTakes(key, shift || alt || ctrl)) return;
  NoteQuit(key, alt);
  std::vector<PcKey> chord;
  if (ctrl) chord.push_back(pc_keys::kLeftCtrl);
  if (alt) chord.push_back(pc_keys::kLeftAlt);
  if (shift) chord.push_back(pc_keys::kLeftShift);
  chord.push_back(key);
  // The chord holds at least its key, so it never equals an empty tap_; a match means those keys
  // are still down, and only the last is made again.
  if (chord == tap_) {
    pc::Cancel(tap_break_);
    FeedMake(key);
  } else {
    ReleaseTap();
    for (PcKey k : chord) FeedMake(k);
    tap_ = chord;
  }
  tap_break_ = pc::ScheduleAt(pc::Now() + kMadeUpBreak, [this] {
    // This event is already running, so its id is cleared before ReleaseTap could cancel it.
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
