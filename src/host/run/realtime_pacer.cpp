#include "host/run/realtime_pacer.h"

#include <algorithm>

namespace host {

namespace {

using Wall = std::chrono::steady_clock;

// A stalled device must not stop the run: one pace waits no longer than this.
constexpr auto kLongestWait = std::chrono::milliseconds(250);
// Real time this far ahead of the PC (a stopped process, a slow host) is let go, not raced.
constexpr pc::Time kGiveUpBehind = pc::Seconds(0.25);
// Past the device's expected take, so that it has happened; and the wait while it is late.
constexpr auto kAfterTake = std::chrono::microseconds(500);
constexpr auto kOverdueTake = std::chrono::milliseconds(1);

std::chrono::nanoseconds ToWall(int64_t units) {
  return std::chrono::nanoseconds(int64_t(double(units) * 1e9 / double(pc::kUnitsPerSecond)));
}

}  // namespace

int64_t RealTimePacer::Ahead(pc::Time now) {
  if (ByDevice()) return int64_t(now) - int64_t(audio_->Played() + audio_->Lead());
  Wall::time_point wall = Wall::now();
  auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(wall - anchor_wall_).count();
  pc::Time allowed = anchor_time_ + pc::Time(double(elapsed) * 1e-9 * double(pc::kUnitsPerSecond));
  if (!anchored_ || now + kGiveUpBehind < allowed) {
    anchored_ = true;
    anchor_time_ = now;
    anchor_wall_ = wall;
    return 0;
  }
  return int64_t(now) - int64_t(allowed);
}

// What the device has played changes only when it takes its next buffer: waking before
// then is in vain, waking much later lets its queue run low. A device that does not say
// when is looked at again at the display's next frame.
std::chrono::nanoseconds RealTimePacer::WaitFor(int64_t ahead, Wall::time_point wall) {
  if (!ByDevice()) return ToWall(ahead);
  std::optional<Wall::time_point> next = audio_->NextChange();
  if (!next) return next_show_ - wall;
  if (*next > wall)
    return std::chrono::duration_cast<std::chrono::nanoseconds>(*next - wall) + kAfterTake;
  return std::min<std::chrono::nanoseconds>(ToWall(ahead), kOverdueTake);
}

void RealTimePacer::ShowWhenDue(pc::Time shown, Wall::time_point wall) {
  if (wall < next_show_) return;
  next_show_ = wall + kShowPeriod;
  display_->Show(shown);
}

void RealTimePacer::Pace(pc::Time now, bool busy) {
  if (busy && (!audio_ || audio_->SkipSilence())) {
    // The wall clock starts again from the PC's present once it waits.
    anchored_ = false;
    ShowWhenDue(now, Wall::now());
    keys_->Wait(std::chrono::nanoseconds(0));
    song_start_ = now;  // the song is heard from the end of the start-up on
  } else {
    KeepPace(now);
  }
  if (!control_) return;
  pc::Time heard = audio_ ? audio_->Heard() : now;
  control_->SetSongTime(heard > song_start_ ? heard - song_start_ : 0);
  // Once left, the program is ending: a pause would hold it for good, as the user break
  // it may be taking is taken once only.
  if (control_->Paused() && !left_) HoldStill(now);
  // A song being left is not heard to its end, and the held device no longer paces it: the
  // wall clock does, until the program ends.
  if (control_->Leaving() && !left_) {
    if (audio_) audio_->Hold(true);
    left_ = true;
    anchored_ = false;
  }
}

void RealTimePacer::HoldStill(pc::Time now) {
  if (audio_) audio_->Hold(true);
  display_->SetPaused(true);
  pc::Time shown = audio_ ? audio_->Heard() : now;
  next_show_ = {};
  while (control_->Paused() && !pc::UserBreakRequested()) {
    ShowWhenDue(shown, Wall::now());
    keys_->Wait(kShowPeriod);
  }
  display_->SetPaused(false);
  next_show_ = {};
  ShowWhenDue(shown, Wall::now());
  anchored_ = false;
  // Left while paused (a step, Alt-X, the user break): the device stays silent.
  if (control_->Leaving() || pc::UserBreakRequested()) {
    left_ = true;
    control_->SetPaused(false);
  } else if (audio_) {
    audio_->Hold(false);
  }
}

void RealTimePacer::KeepPace(pc::Time now) {
  Wall::time_point give_up = Wall::now() + kLongestWait;
  bool waited = false;
  // A pause is held at once, not once the device has caught up.
  while (!pc::UserBreakRequested() && !(control_ && control_->Paused())) {
    int64_t ahead = Ahead(now);
    Wall::time_point wall = Wall::now();
    ShowWhenDue(audio_ ? audio_->Heard() : now, wall);
    if (ahead <= 0 || wall >= give_up) break;
    auto wait = std::min({WaitFor(ahead, wall), std::chrono::nanoseconds(give_up - wall),
                          std::chrono::nanoseconds(next_show_ - wall)});
    keys_->Wait(wait);
    waited = true;
  }
  // Keys are taken at every pace; a wait has taken them already.
  if (!waited) keys_->Wait(std::chrono::nanoseconds(0));
}

}  // namespace host
