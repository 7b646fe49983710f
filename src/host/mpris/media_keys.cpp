/*
 * Passes the desktop's requests on as key taps. Each Wait empties the player's queue, taps the
 * keys, and only then waits on the wrapped key source.
 */
#include "host/mpris/media_keys.h"

namespace host {

MediaKeys::MediaKeys(KeySource* keys, HostControl* control, MprisPlayer* player)
    : keys_(keys), control_(control), player_(player) {
  taps_.SetHost(control);
}

void MediaKeys::Act(MediaRequest request) {
  switch (request) {
    // Space toggles, so Play and Pause look at the state first: Play during play would otherwise
    // pause.
    case MediaRequest::kPlay:
      if (control_->Paused()) taps_.Tap(pc_keys::kSpace, false, false, false);
      break;
    case MediaRequest::kPause:
      if (!control_->Paused()) taps_.Tap(pc_keys::kSpace, false, false, false);
      break;
    case MediaRequest::kPlayPause:
      taps_.Tap(pc_keys::kSpace, false, false, false);
      break;
    case MediaRequest::kStop:
      taps_.Tap(pc_keys::kX, false, true, false);
      break;
    // Out of a list n and p are the program's own letters: the request does nothing.
    case MediaRequest::kNext:
      if (control_->InList()) taps_.Tap(pc_keys::kN, false, false, false);
      break;
    case MediaRequest::kPrevious:
      if (control_->InList()) taps_.Tap(pc_keys::kP, false, false, false);
      break;
  }
}

void MediaKeys::Wait(std::chrono::nanoseconds up_to) {
  for (MediaRequest request : player_->Take()) Act(request);
  player_->SetPaused(control_->Paused());
  keys_->Wait(up_to);
  // Told again, since a key that came during the wait may have changed the pause.
  player_->SetPaused(control_->Paused());
}

}  // namespace host
