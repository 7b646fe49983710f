// The player on the desktop's session bus (MPRIS), for media keys and desktop controls.
// The bus is served from a thread of its own; its requests wait there until the play loop
// takes them on the PC's thread. Without a session bus or libsystemd it serves nothing and
// says nothing.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

enum class MediaRequest { kPlay, kPause, kPlayPause, kStop, kNext, kPrevious };

// What the desktop is told of the song: no path, no song (the file selector).
struct MediaSong {
  std::string path;
  bool in_list = false;
};

class MprisPlayer {
 public:
  explicit MprisPlayer(MediaSong song);
  ~MprisPlayer();
  MprisPlayer(const MprisPlayer&) = delete;
  MprisPlayer& operator=(const MprisPlayer&) = delete;

  // The requests that came since the last call, oldest first.
  std::vector<MediaRequest> Take();
  // The pause as it is now; the desktop is told when it changes.
  void SetPaused(bool paused);

  // For the bus thread's handlers.
  struct Served;

 private:
  void Serve();
  void Wake();

  const MediaSong song_;
  const std::string title_, url_;
  const unsigned track_;  // the runs' count: a new track id for every song played
  std::mutex mutex_;
  std::vector<MediaRequest> requests_;
  std::atomic<bool> paused_{false};
  std::atomic<bool> told_paused_{false};
  std::atomic<bool> stop_{false};
  int wake_fd_ = -1;
  std::thread thread_;
};

// A file's URL, its bytes other than the unreserved ones and '/' percent-encoded.
std::string FileUrl(const std::string& path);

}  // namespace host
