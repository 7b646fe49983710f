/*
 * Turns the host's own keys into a pause flag and a list step that ends the song; StepFrom turns
 * such a step into the next index.
 */
#include "host/keys/host_keys.h"

namespace host {

size_t StepFrom(size_t at, ListStep step) {
  switch (step) {
    case ListStep::kPrevious:
      return at > 0 ? at - 1 : 0;
    case ListStep::kRestart:
      return at;
    // kOn, a song that simply ended, moves on as kNext does.
    default:
      return at + 1;
  }
}

bool HostControl::Press(PcKey key) {
  // EndsSong speaks for the last key alone, so an earlier step must not linger.
  ends_song_ = false;
  if (key == pc_keys::kSpace) {
    paused_ = !paused_;
    return true;
  }
  if (!in_list_) return false;
  if (key == pc_keys::kN) {
    Step(ListStep::kNext);
  } else if (key == pc_keys::kP) {
    Step(song_time_ < kPreviousWithin ? ListStep::kPrevious : ListStep::kRestart);
  } else {
    return false;
  }
  return true;
}

void HostControl::Step(ListStep step) {
  asked_ = step;
  ends_song_ = true;
  paused_ = false;
}

void HostControl::Quit() {
  quitting_ = true;
  paused_ = false;
}

}  // namespace host
