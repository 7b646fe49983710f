// The keys the host keeps for itself while the PC runs, which the program never reads
// while a song plays: Space pauses and resumes; in a list of songs, n goes to the next and
// p to the previous one (or back to the start of this one, once it has played a while).
#pragma once

#include <cstddef>

#include "host/keys/pc_keys.h"
#include "platform/core/clock.h"

namespace host {

// Where the list goes after this run, as the host's keys asked.
enum class ListStep { kOn, kNext, kPrevious, kRestart };

// p this soon after a song's start goes to the previous song; later, to this one's start.
constexpr pc::Time kPreviousWithin = pc::Seconds(3);

// The list's item after item `at`, as step says: past the end when the list is done.
size_t StepFrom(size_t at, ListStep step);

class HostControl {
 public:
  explicit HostControl(bool in_list) : in_list_(in_list) {}

  // A key pressed with no modifier held. Whether it is the host's: then it is not the
  // PC's, and when EndsSong() the song is to end as Esc ends it.
  bool Press(PcKey key);
  bool InList() const { return in_list_; }
  bool Paused() const { return paused_; }
  void SetPaused(bool paused) { paused_ = paused; }
  // Steps the list: the song ends as Esc ends it.
  void Step(ListStep step);
  ListStep Asked() const { return asked_; }
  // Alt-X was pressed: the program ends the list once it takes the key, so a pause ends
  // for it to run.
  void Quit();
  // Whether the song is being left, by a step of the list or by Alt-X: what it still makes
  // is not heard.
  bool Leaving() const { return asked_ != ListStep::kOn || quitting_; }
  // Whether the last key taken asks the song to end.
  bool EndsSong() const { return ends_song_; }
  // How much of the song has been heard, for p.
  void SetSongTime(pc::Time heard) { song_time_ = heard; }

 private:
  bool in_list_;
  bool paused_ = false;
  bool ends_song_ = false;
  bool quitting_ = false;
  ListStep asked_ = ListStep::kOn;
  pc::Time song_time_ = 0;
};

}  // namespace host
