/*
 * Offers the song and its pause state on the session bus and collects the desktop's requests. One
 * thread, in Serve, owns the bus: it registers two interfaces, takes a name, then handles messages
 * and sleeps in poll until the bus or wake_fd_ is ready. Handlers run on that thread and queue
 * requests under mutex_, and Take empties the queue from the caller's side. The other way, the
 * caller stores paused_ or stop_ first and calls Wake after, so the loop finds the new value.
 */
#include "host/mpris/mpris_player.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "host/files/sound_file_writer.h"
#include "host/mpris/sdbus_library.h"

namespace host {

namespace {

constexpr const char* kBusName = "org.mpris.MediaPlayer2.qvmod";
constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

const SdbusLibrary& Sdbus() {
  std::string why;
  return *LoadSdbus(why);  // loaded before the bus was opened
}

// The first entry of a vtable: the library's format is known only once it is loaded.
sd_bus_vtable VtableStart(const SdbusLibrary& sd) {
  sd_bus_vtable start{};
  start.type = _SD_BUS_VTABLE_START;
  start.x.start.element_size = sizeof(sd_bus_vtable);
  start.x.start.features = _SD_BUS_VTABLE_PARAM_NAMES;
  start.x.start.vtable_format_reference = sd.vtable_format;
  return start;
}

// Milliseconds until the bus's next timeout, for poll; -1: none.
int PollTimeout(const SdbusLibrary& sd, sd_bus* bus) {
  uint64_t until = 0;
  if (sd.get_timeout(bus, &until) <= 0 || until == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t now_us = uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
  // Rounded up: 1 us left gives (1 + 999) / 1000 = 1 ms. Rounded down it would be 0, and the loop
  // would spin until the time came. A time already past gives 0, and poll returns at once.
  return until > now_us ? int((until - now_us + 999) / 1000) : 0;
}

}  // namespace

// The library calls plain function pointers, so these are static and get the player back as
// userdata; being nested, they may use its private members.
struct MprisPlayer::Served {
  template <MediaRequest request>
  static int Request(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<MprisPlayer*>(userdata);
    {
      // The lock ends before the reply is sent, so Take does not wait for the bus.
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->requests_.push_back(request);
    }
    return Sdbus().reply_method_return(m, "");
  }

  // Raise: there is no window to raise from here, and the request is answered.
  static int Nothing(sd_bus_message* m, void*, sd_bus_error*) {
    return Sdbus().reply_method_return(m, "");
  }

  // Without a song the dictionary holds the track id alone. r carries the first negative result
  // past the remaining steps to the return; the container is closed only when every append worked.
  static int Metadata(const MprisPlayer& self, sd_bus_message* reply) {
    const SdbusLibrary& sd = Sdbus();
    std::string track =
        self.song_.path.empty() ? kNoTrack : "/org/qvmod/track/" + std::to_string(self.track_);
    int r = sd.message_open_container(reply, 'a', "{sv}");
    if (r >= 0) r = sd.message_append(reply, "{sv}", "mpris:trackid", "o", track.c_str());
    if (r >= 0 && !self.song_.path.empty()) {
      r = sd.message_append(reply, "{sv}", "xesam:title", "s", self.title_.c_str());
      if (r >= 0) r = sd.message_append(reply, "{sv}", "xesam:url", "s", self.url_.c_str());
    }
    return r < 0 ? r : sd.message_close_container(reply);
  }

  // One getter serves the properties of both interfaces and tells them apart by name. The type
  // appended must match the signature in the vtable entry, so a new property needs a change in
  // both places.
  static int Get(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                 void* userdata, sd_bus_error*) {
    const auto& self = *static_cast<const MprisPlayer*>(userdata);
    const SdbusLibrary& sd = Sdbus();
    const std::string_view name = property;
    const bool in_list = self.song_.in_list;
    const std::pair<std::string_view, bool> flags[] = {
        {"CanQuit", true},      {"CanRaise", false},        {"HasTrackList", false},
        {"CanGoNext", in_list}, {"CanGoPrevious", in_list}, {"CanPlay", true},
        {"CanPause", true},     {"CanSeek", false},         {"CanControl", true}};
    for (const auto& [flag, value] : flags) {
      if (name == flag) return sd.message_append(reply, "b", int(value));
    }
    if (name == "Identity") return sd.message_append(reply, "s", "qvmod");
    if (name == "SupportedUriSchemes") return sd.message_append(reply, "as", 1, "file");
    if (name == "SupportedMimeTypes") return sd.message_append(reply, "as", 1, "audio/x-mod");
    if (name == "PlaybackStatus")
      return sd.message_append(reply, "s", self.paused_ ? "Paused" : "Playing");
    if (name == "Metadata") return Metadata(self, reply);
    return sd.message_append(reply, "d", 1.0);  // Rate, MinimumRate, MaximumRate
  }
};

std::string FileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 std::string_view("-._~/").find(char(c)) != std::string_view::npos;
    if (plain) {
      url += char(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

// Members are initialised in the order of the class, and song_ must stay ahead of title_ and url_,
// which are made from it. The thread starts in the body, when all that Serve reads is ready.
MprisPlayer::MprisPlayer(MediaSong song)
    : song_(std::move(song)),
      title_(song_.path.empty() ? "" : SongTitle(song_.path)),
      url_([this] {
        std::error_code ec;
        return song_.path.empty()
                   ? ""
                   : FileUrl(std::filesystem::absolute(song_.path, ec).lexically_normal().string());
      }()),
      track_([] {
        static std::atomic<unsigned> played{0};
        return ++played;
      }()),
      wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  thread_ = std::thread([this] { Serve(); });
}

// stop_ is set before the wake, so the thread sees it once poll returns. The descriptor is closed
// after the join because the thread polls it until then.
MprisPlayer::~MprisPlayer() {
  stop_ = true;
  Wake();
  thread_.join();
  if (wake_fd_ >= 0) close(wake_fd_);
}

std::vector<MediaRequest> MprisPlayer::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(requests_, {});
}

// exchange gives the old value, so repeated calls with the same state do not wake the thread.
void MprisPlayer::SetPaused(bool paused) {
  if (paused_.exchange(paused) != paused) Wake();
}

void MprisPlayer::Wake() {
  uint64_t one = 1;
  // It fails only with the counter full: the thread has been woken already.
  if (wake_fd_ >= 0 && write(wake_fd_, &one, sizeof one) < 0) return;
}

void MprisPlayer::Serve() {
  std::string why;
  const SdbusLibrary* sd = LoadSdbus(why);
  sd_bus* bus = nullptr;
  if (!sd || wake_fd_ < 0 || sd->open_user(&bus) < 0) return;
  using S = Served;
  constexpr uint64_t kConst = SD_BUS_VTABLE_PROPERTY_CONST;
  sd_bus_vtable root[] = {VtableStart(*sd),
                          SD_BUS_METHOD("Raise", "", "", S::Nothing, 0),
                          SD_BUS_METHOD("Quit", "", "", S::Request<MediaRequest::kStop>, 0),
                          SD_BUS_PROPERTY("CanQuit", "b", S::Get, 0, kConst),
                          SD_BUS_PROPERTY("CanRaise", "b", S::Get, 0, kConst),
                          SD_BUS_PROPERTY("HasTrackList", "b", S::Get, 0, kConst),
                          SD_BUS_PROPERTY("Identity", "s", S::Get, 0, kConst),
                          SD_BUS_PROPERTY("SupportedUriSchemes", "as", S::Get, 0, kConst),
                          SD_BUS_PROPERTY("SupportedMimeTypes", "as", S::Get, 0, kConst),
                          SD_BUS_VTABLE_END};
  sd_bus_vtable player[] = {
      VtableStart(*sd),
      SD_BUS_METHOD("Play", "", "", S::Request<MediaRequest::kPlay>, 0),
      SD_BUS_METHOD("Pause", "", "", S::Request<MediaRequest::kPause>, 0),
      SD_BUS_METHOD("PlayPause", "", "", S::Request<MediaRequest::kPlayPause>, 0),
      SD_BUS_METHOD("Stop", "", "", S::Request<MediaRequest::kStop>, 0),
      SD_BUS_METHOD("Next", "", "", S::Request<MediaRequest::kNext>, 0),
      SD_BUS_METHOD("Previous", "", "", S::Request<MediaRequest::kPrevious>, 0),
      SD_BUS_PROPERTY("PlaybackStatus", "s", S::Get, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
      SD_BUS_PROPERTY("Metadata", "a{sv}", S::Get, 0, kConst),
      SD_BUS_PROPERTY("CanGoNext", "b", S::Get, 0, kConst),
      SD_BUS_PROPERTY("CanGoPrevious", "b", S::Get, 0, kConst),
      SD_BUS_PROPERTY("CanPlay", "b", S::Get, 0, kConst),
      SD_BUS_PROPERTY("CanPause", "b", S::Get, 0, kConst),
      SD_BUS_PROPERTY("CanSeek", "b", S::Get, 0, kConst),
      SD_BUS_PROPERTY("CanControl", "b", S::Get, 0, kConst),
      SD_BUS_PROPERTY("Rate", "d", S::Get, 0, kConst),
      SD_BUS_PROPERTY("MinimumRate", "d", S::Get, 0, kConst),
      SD_BUS_PROPERTY("MaximumRate", "d", S::Get, 0, kConst),
      SD_BUS_VTABLE_END};
  // A second qvmod takes a name of its own, as the desktop's players do.
  const std::string instance = std::string(kBusName) + ".instance" + std::to_string(getpid());
  // The objects are registered before a name is requested, so a client that sees the name finds
  // them in place.
  bool served =
      sd->add_object_vtable(bus, nullptr, kObjectPath, kRootInterface, root, this) >= 0 &&
      sd->add_object_vtable(bus, nullptr, kObjectPath, kPlayerInterface, player, this) >= 0 &&
      (sd->request_name(bus, kBusName, 0) >= 0 || sd->request_name(bus, instance.c_str(), 0) >= 0);
  while (served && !stop_) {
    int r;
    // Drained before poll: messages the library has already read no longer make the descriptor
    // readable.
    while ((r = sd->process(bus, nullptr)) > 0) {}
    if (r < 0) break;  // the bus went away: qvmod plays on without it
    // Read once, so the value compared is the value stored. A pause undone before this pass is not
    // announced.
    const bool paused = paused_;
    if (told_paused_.exchange(paused) != paused) {
      sd->emit_properties_changed(bus, kObjectPath, kPlayerInterface, "PlaybackStatus", nullptr);
    }
    pollfd fds[2] = {{sd->get_fd(bus), short(sd->get_events(bus)), 0}, {wake_fd_, POLLIN, 0}};
    if (poll(fds, 2, PollTimeout(*sd, bus)) < 0 && errno != EINTR) break;
    // One read resets the counter, however many wakes it holds; a later wake makes the next poll
    // return at once.
    uint64_t woken = 0;
    if ((fds[1].revents & POLLIN) && read(wake_fd_, &woken, sizeof woken) < 0) continue;
  }
  sd->flush_close_unref(bus);
}

}  // namespace host
