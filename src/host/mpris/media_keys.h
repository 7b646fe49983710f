// The desktop's media requests, taken whenever the pacer takes the user's keys: each acts
// as its key, on the PC's thread. Play, Pause and PlayPause are Space (when it changes the
// pause), Next and Previous are n and p in a list, Stop is Alt-X.
#pragma once

#include "host/base/run_outputs.h"
#include "host/keys/host_keys.h"
#include "host/keys/live_keys.h"
#include "host/mpris/mpris_player.h"

namespace host {

class MediaKeys final : public KeySource {
 public:
  // keys: the front's own; player tells the desktop the pause control keeps.
  MediaKeys(KeySource* keys, HostControl* control, MprisPlayer* player);
  void Wait(std::chrono::nanoseconds up_to) override;

 private:
  void Act(MediaRequest request);

  KeySource* keys_;
  HostControl* control_;
  MprisPlayer* player_;
  LiveKeys taps_;
};

}  // namespace host
