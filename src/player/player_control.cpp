#include "player/player_control.h"

#include "player/loop_limit.h"
#include "player/player_state.h"
#include "player/sequencer.h"
#include "song/mod_record.h"
#include "ultrasound/gf1_registers.h"

void StartPlaying() {
  ResetSong();
  // A key's request left from the last song finds this song's own path again: no harm.
  if (LoopLimit != 0) FindLoopPoint();
  Playing = 1;
}

void StopPlaying() {
  Playing = 0;
  const uint8_t Channels = Mod().Channels;
  for (uint8_t v = 0; v < Channels; ++v) {
    GUS_SelectVoice(v);
    GUS_StopVoice();
  }
}
