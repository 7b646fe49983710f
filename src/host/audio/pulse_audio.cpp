#include "host/audio/pulse_audio.h"

#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host/audio/pulse_library.h"
#include "platform/core/clock.h"

namespace host {

namespace {

constexpr int kChannels = 2;
constexpr size_t kFrameBytes = kChannels * sizeof(float);
// The whole latency (ADJUST_LATENCY) is kTarget, and the server asks for kRequest at a
// time: some thirteen requests a second instead of hundreds. It grants a 200 ms buffer
// and a 50 ms sink latency from these.
constexpr double kTargetSeconds = 0.250;
constexpr double kRequestSeconds = 0.075;
// After running dry, play resumes once this much is there again.
constexpr double kRestartSeconds = 0.040;
// A server that does not answer (stopped, or stuck) is given up on after this, and a lost
// one is tried again as often.
constexpr auto kAnswerWithin = std::chrono::seconds(2);
constexpr auto kRetryEvery = std::chrono::seconds(2);
// While an answer is awaited, the wait looks at the clock and the user break this often.
constexpr auto kLookEvery = std::chrono::milliseconds(50);

// The main loop's thread calls back while the caller holds its lock and waits.
class Connection {
 public:
  ~Connection() {
    if (!loop_) return;
    if (tick_) {
      Pulse().threaded_mainloop_lock(loop_);
      Pulse().threaded_mainloop_get_api(loop_)->time_free(tick_);
      Pulse().threaded_mainloop_unlock(loop_);
    }
    if (stream_) {
      Pulse().threaded_mainloop_lock(loop_);
      if (wake_) Pulse().threaded_mainloop_get_api(loop_)->defer_free(wake_);
      Pulse().stream_disconnect(stream_);
      Pulse().stream_unref(stream_);
      Pulse().threaded_mainloop_unlock(loop_);
    }
    if (context_) {
      Pulse().threaded_mainloop_lock(loop_);
      Pulse().context_disconnect(context_);
      Pulse().threaded_mainloop_unlock(loop_);
    }
    Pulse().threaded_mainloop_stop(loop_);
    if (context_) Pulse().context_unref(context_);
    Pulse().threaded_mainloop_free(loop_);
  }

  // Connects to the server and learns its rate; false with the reason when it does not
  // answer within kAnswerWithin, or at the user break.
  bool Open(std::string& why) {
    give_up_ = std::chrono::steady_clock::now() + kAnswerWithin;
    loop_ = Pulse().threaded_mainloop_new();
    if (!loop_) return Fail(why, "no main loop");
    pa_mainloop_api* api = Pulse().threaded_mainloop_get_api(loop_);
    context_ = Pulse().context_new(api, "qvmod");
    if (!context_) return Fail(why, "no context");
    Pulse().context_set_state_callback(context_, ContextChanged, this);
    if (Pulse().context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return Failed(why);
    tick_ = api->time_new(api, Soon(), Tick, this);
    if (Pulse().threaded_mainloop_start(loop_) < 0)
      return Fail(why, "the main loop does not start");
    Lock lock(loop_);
    while (true) {
      pa_context_state_t state = Pulse().context_get_state(context_);
      if (state == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(state)) return Failed(why);
      if (!Wait(why)) return false;
    }
    pa_operation* op = Pulse().context_get_server_info(context_, TakeServerInfo, this);
    if (!op) return Failed(why);
    bool answered = true;
    while (answered && Pulse().operation_get_state(op) == PA_OPERATION_RUNNING)
      answered = Wait(why);
    Pulse().operation_unref(op);
    return answered;
  }

  // Plays what `source` gives, at its rate; false with the reason when the stream does not
  // open in time. Should the server go later, lost is called, on the main loop's thread.
  bool Play(AudioStream* source, std::function<void()> lost, std::string& why) {
    source_ = source;
    rate_ = source->Rate();
    Lock lock(loop_);
    pa_sample_spec format{PA_SAMPLE_FLOAT32NE, uint32_t(rate_), kChannels};
    stream_ = Pulse().stream_new(context_, "qvmod", &format, nullptr);
    if (!stream_) return Failed(why);
    Pulse().stream_set_state_callback(stream_, StreamChanged, this);
    Pulse().stream_set_write_callback(stream_, Write, this);
    Pulse().stream_set_underflow_callback(stream_, Underflow, this);
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.tlength = Bytes(kTargetSeconds);
    attr.prebuf = Bytes(kRestartSeconds);
    attr.minreq = Bytes(kRequestSeconds);
    attr.fragsize = uint32_t(-1);
    // The interpolated clock runs on while the stream waits for its first sound; kept
    // monotonic, it would stay ahead of what was played, and the latency read as none.
    auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                   PA_STREAM_NOT_MONOTONIC | PA_STREAM_ADJUST_LATENCY);
    if (Pulse().stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0)
      return Failed(why);
    while (true) {
      pa_stream_state_t state = Pulse().stream_get_state(stream_);
      if (state == PA_STREAM_READY) break;
      if (!PA_STREAM_IS_GOOD(state)) return Failed(why);
      if (!Wait(why)) return false;
    }
    lost_ = std::move(lost);
    playing_ = true;
    return true;
  }

  int Rate() const { return rate_; }

  // Corks the stream and flushes what the server holds: the pause is heard at once. Returns
  // the frames written that were not heard: the stream's latency just before.
  size_t Drop() {
    Lock lock(loop_);
    Await(Pulse().stream_update_timing_info(stream_, SignalDone, loop_));
    pa_usec_t latency = 0;
    int negative = 0;
    if (Pulse().stream_get_latency(stream_, &latency, &negative) != 0 || negative) latency = 0;
    Await(Pulse().stream_cork(stream_, 1, SignalDone, loop_));
    Await(Pulse().stream_flush(stream_, SignalDone, loop_));
    return size_t(double(latency) * 1e-6 * rate_);
  }
  void Uncork() {
    Lock lock(loop_);
    Await(Pulse().stream_cork(stream_, 0, SignalDone, loop_));
  }

  // Has what the server asked for and was not given written, now that there is more. The
  // main loop's thread writes it: a write from another does not wake it to send.
  void Owed() {
    if (!owed_) return;
    Lock lock(loop_);
    pa_mainloop_api* api = Pulse().threaded_mainloop_get_api(loop_);
    if (!wake_) {
      wake_ = api->defer_new(api, WriteOwed, this);
    } else {
      api->defer_enable(wake_, 1);
    }
  }

 private:
  class Lock {
   public:
    explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) {
      Pulse().threaded_mainloop_lock(loop_);
    }
    ~Lock() { Pulse().threaded_mainloop_unlock(loop_); }

   private:
    pa_threaded_mainloop* loop_;
  };

  uint32_t Bytes(double seconds) const { return uint32_t(seconds * rate_) * kFrameBytes; }

  bool Fail(std::string& why, const char* what) {
    why = what;
    return false;
  }
  bool Failed(std::string& why) {
    why = Pulse().strerror(Pulse().context_errno(context_));
    return false;
  }

  // One wait for the main loop, the lock held; false with the reason once it is time to
  // give up.
  bool Wait(std::string& why) {
    if (pc::UserBreakRequested()) return Fail(why, "the user break came first");
    if (std::chrono::steady_clock::now() >= give_up_)
      return Fail(why, "the server does not answer");
    Pulse().threaded_mainloop_wait(loop_);
    return true;
  }

  // With the lock held: waits for the operation to end.
  void Await(pa_operation* op) {
    if (!op) return;
    while (Pulse().operation_get_state(op) == PA_OPERATION_RUNNING)
      Pulse().threaded_mainloop_wait(loop_);
    Pulse().operation_unref(op);
  }
  static void SignalDone(pa_stream*, int, void* loop) {
    Pulse().threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }
  static void Signal(pa_context*, void* loop) {
    Pulse().threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }

  static const timeval* Soon() {
    static thread_local timeval at;
    gettimeofday(&at, nullptr);
    auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(kLookEvery).count() + at.tv_usec;
    at.tv_sec += time_t(us / 1000000);
    at.tv_usec = suseconds_t(us % 1000000);
    return &at;
  }
  // Wakes a wait, to look at the clock; no longer needed once the stream plays.
  static void Tick(pa_mainloop_api* api, pa_time_event* tick, const timeval*, void* self) {
    auto* c = static_cast<Connection*>(self);
    Pulse().threaded_mainloop_signal(c->loop_, 0);
    if (!c->playing_) api->time_restart(tick, Soon());
  }

  static void ContextChanged(pa_context* context, void* self) {
    auto* c = static_cast<Connection*>(self);
    if (!PA_CONTEXT_IS_GOOD(Pulse().context_get_state(context))) c->Lost();
    Pulse().threaded_mainloop_signal(c->loop_, 0);
  }
  static void StreamChanged(pa_stream* stream, void* self) {
    auto* c = static_cast<Connection*>(self);
    if (!PA_STREAM_IS_GOOD(Pulse().stream_get_state(stream))) c->Lost();
    Pulse().threaded_mainloop_signal(c->loop_, 0);
  }
  // Told once, and only while playing.
  void Lost() {
    if (!lost_) return;
    std::function<void()> tell = std::move(lost_);
    lost_ = nullptr;
    tell();
  }
  static void TakeServerInfo(pa_context*, const pa_server_info* info, void* self) {
    auto* c = static_cast<Connection*>(self);
    // The server's own rate spares it resampling what it is sent.
    if (info && info->sample_spec.rate > 0) c->rate_ = int(info->sample_spec.rate);
    Pulse().threaded_mainloop_signal(c->loop_, 0);
  }

  // Only what was made is written: short of it, the server plays on from its buffer, and
  // should that run dry it waits for the rest, so that nothing is skipped. The rest is
  // owed, and written as soon as it is made.
  static void Write(pa_stream* stream, size_t bytes, void* self) {
    auto* c = static_cast<Connection*>(self);
    size_t frames = bytes / kFrameBytes;
    c->buffer_.resize(frames * kChannels);
    pa_usec_t latency = 0;
    int negative = 0;
    if (Pulse().stream_get_latency(stream, &latency, &negative) != 0 || negative) latency = 0;
    size_t n = c->source_->Take(c->buffer_.data(), frames, std::chrono::microseconds(latency));
    if (n > 0)
      Pulse().stream_write(stream, c->buffer_.data(), n * kFrameBytes, nullptr, 0,
                           PA_SEEK_RELATIVE);
    c->owed_ = n < frames;
  }
  static void WriteOwed(pa_mainloop_api* api, pa_defer_event* wake, void* self) {
    auto* c = static_cast<Connection*>(self);
    api->defer_enable(wake, 0);
    size_t bytes = Pulse().stream_writable_size(c->stream_);
    if (bytes != size_t(-1) && bytes > 0) Write(c->stream_, bytes, c);
  }
  static void Underflow(pa_stream*, void* self) {
    static_cast<Connection*>(self)->source_->Starved();
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  int rate_ = 48000;  // should the server not say
  std::chrono::steady_clock::time_point give_up_;
  pa_time_event* tick_ = nullptr;
  std::function<void()> lost_;  // set while playing
  bool playing_ = false;
  AudioStream* source_ = nullptr;
  std::vector<float> buffer_;
  std::atomic<bool> owed_ = false;
  pa_defer_event* wake_ = nullptr;
};

// Should the server go while the run plays, the run goes on silently at real-time pace
// and the server is tried again every kRetryEvery; once back, it plays on from the PC's
// present. The keeper's thread does this, off the run's and the main loop's.
class Device final : public AudioStream {
 public:
  explicit Device(std::unique_ptr<Connection> connection)
      : AudioStream(connection->Rate(), size_t(kRequestSeconds * connection->Rate())),
        connection_(std::move(connection)) {}
  ~Device() override {
    {
      std::lock_guard<std::mutex> lock(keeper_mutex_);
      stopping_ = true;
    }
    keeper_wake_.notify_one();
    if (keeper_.joinable()) keeper_.join();
  }

  bool Play(std::string& why) {
    if (!connection_->Play(
            this, [this] { Lost(); }, why))
      return false;
    keeper_ = std::thread([this] { Keep(); });
    return true;
  }

  std::string Trouble() override { return gone_ ? " (sound server gone: trying again)" : ""; }
  std::string Notes() override {
    std::lock_guard<std::mutex> lock(keeper_mutex_);
    return notes_;
  }

 private:
  // The server plays what it holds to the end; the stream closes with the device.
  void Stop() override {}
  void Fed() override {
    std::lock_guard<std::mutex> lock(connection_mutex_);
    if (connection_ && !gone_) connection_->Owed();
  }
  size_t Drop() override {
    std::lock_guard<std::mutex> lock(connection_mutex_);
    return connection_ && !gone_ ? connection_->Drop() : 0;
  }
  void Restart() override {
    std::lock_guard<std::mutex> lock(connection_mutex_);
    if (connection_ && !gone_) connection_->Uncork();
  }
  // The server asks when it likes, not a request at a time: the display's frames wake the
  // PC often enough to refill what it took.
  std::optional<std::chrono::steady_clock::time_point> NextChange() override {
    return std::nullopt;
  }

  // On the main loop's thread.
  void Lost() {
    gone_ = true;
    GoSilent();
    {
      std::lock_guard<std::mutex> lock(keeper_mutex_);
      lost_ = true;
    }
    keeper_wake_.notify_one();
  }

  void Keep() {
    std::unique_lock<std::mutex> lock(keeper_mutex_);
    while (true) {
      keeper_wake_.wait(lock, [this] { return stopping_ || lost_; });
      if (stopping_) return;
      lost_ = false;
      Say(lock, "the sound server is gone; playing silently, trying again every 2 s");
      lock.unlock();
      Replace(nullptr);
      lock.lock();
      while (!keeper_wake_.wait_for(lock, kRetryEvery, [this] { return stopping_; })) {
        lock.unlock();
        bool back = Reconnect();
        lock.lock();
        if (back) {
          Say(lock, "the sound server is back");
          break;
        }
      }
    }
  }

  bool Reconnect() {
    std::string why;
    auto fresh = std::make_unique<Connection>();
    if (!fresh->Open(why)) return false;
    Resume();
    gone_ = false;
    if (!fresh->Play(
            this, [this] { Lost(); }, why)) {
      gone_ = true;
      GoSilent();
      return false;
    }
    Replace(std::move(fresh));
    return true;
  }

  void Replace(std::unique_ptr<Connection> with) {
    std::unique_ptr<Connection> old;
    {
      std::lock_guard<std::mutex> lock(connection_mutex_);
      old = std::move(connection_);
      connection_ = std::move(with);
    }
  }

  // At once on standard error, unless that is the terminal the run is drawn on: then once
  // the terminal is given back.
  void Say(const std::unique_lock<std::mutex>&, const std::string& what) {
    std::string line = "qvmod: " + what + "\n";
    if (isatty(STDERR_FILENO)) {
      notes_ += line;
      return;
    }
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  }

  std::mutex connection_mutex_;
  std::unique_ptr<Connection> connection_;
  std::atomic<bool> gone_ = false;
  std::mutex keeper_mutex_;
  std::condition_variable keeper_wake_;
  bool lost_ = false, stopping_ = false;
  std::string notes_;
  std::thread keeper_;
};

}  // namespace

std::unique_ptr<AudioStream> OpenPulseAudio(std::string& why) {
  if (!LoadPulse(why)) return nullptr;
  auto connection = std::make_unique<Connection>();
  if (!connection->Open(why)) return nullptr;
  auto device = std::make_unique<Device>(std::move(connection));
  if (!device->Play(why)) return nullptr;
  return device;
}

}  // namespace host
