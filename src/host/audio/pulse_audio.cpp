#include "host/audio/pulse_audio.h"

#include <atomic>
#include <vector>

#include "host/audio/pulse_library.h"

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

// The main loop's thread calls back while the caller holds its lock and waits.
class Connection {
 public:
  ~Connection() {
    if (!loop_) return;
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

  // Connects to the server and learns its rate; false with the reason when it does not answer.
  bool Open(std::string& why) {
    loop_ = Pulse().threaded_mainloop_new();
    if (!loop_) return Fail(why, "no main loop");
    context_ = Pulse().context_new(Pulse().threaded_mainloop_get_api(loop_), "qvmod");
    if (!context_) return Fail(why, "no context");
    Pulse().context_set_state_callback(context_, Signal, loop_);
    if (Pulse().context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return Failed(why);
    if (Pulse().threaded_mainloop_start(loop_) < 0) return Fail(why, "the main loop does not start");
    Lock lock(loop_);
    while (true) {
      pa_context_state_t state = Pulse().context_get_state(context_);
      if (state == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(state)) return Failed(why);
      Pulse().threaded_mainloop_wait(loop_);
    }
    pa_operation* op = Pulse().context_get_server_info(context_, TakeServerInfo, this);
    if (!op) return Failed(why);
    while (Pulse().operation_get_state(op) == PA_OPERATION_RUNNING) Pulse().threaded_mainloop_wait(loop_);
    Pulse().operation_unref(op);
    return true;
  }

  // Plays what `source` gives; false with the reason when the stream does not open.
  bool Play(AudioStream* source, std::string& why) {
    source_ = source;
    Lock lock(loop_);
    pa_sample_spec format{PA_SAMPLE_FLOAT32NE, uint32_t(rate_), kChannels};
    stream_ = Pulse().stream_new(context_, "qvmod", &format, nullptr);
    if (!stream_) return Failed(why);
    Pulse().stream_set_state_callback(stream_, SignalStream, loop_);
    Pulse().stream_set_write_callback(stream_, Write, this);
    Pulse().stream_set_underflow_callback(stream_, Underflow, this);
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.tlength = Bytes(kTargetSeconds);
    attr.prebuf = Bytes(kRestartSeconds);
    attr.minreq = Bytes(kRequestSeconds);
    attr.fragsize = uint32_t(-1);
    auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (Pulse().stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) return Failed(why);
    while (true) {
      pa_stream_state_t state = Pulse().stream_get_state(stream_);
      if (state == PA_STREAM_READY) return true;
      if (!PA_STREAM_IS_GOOD(state)) return Failed(why);
      Pulse().threaded_mainloop_wait(loop_);
    }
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
    explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { Pulse().threaded_mainloop_lock(loop_); }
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

  // With the lock held: waits for the operation to end.
  void Await(pa_operation* op) {
    if (!op) return;
    while (Pulse().operation_get_state(op) == PA_OPERATION_RUNNING) Pulse().threaded_mainloop_wait(loop_);
    Pulse().operation_unref(op);
  }
  static void SignalDone(pa_stream*, int, void* loop) {
    Pulse().threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }
  static void Signal(pa_context*, void* loop) {
    Pulse().threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }
  static void SignalStream(pa_stream*, void* loop) {
    Pulse().threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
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
    if (n > 0) Pulse().stream_write(stream, c->buffer_.data(), n * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
    c->owed_ = n < frames;
  }
  static void WriteOwed(pa_mainloop_api* api, pa_defer_event* wake, void* self) {
    auto* c = static_cast<Connection*>(self);
    api->defer_enable(wake, 0);
    size_t bytes = Pulse().stream_writable_size(c->stream_);
    if (bytes != size_t(-1) && bytes > 0) Write(c->stream_, bytes, c);
  }
  static void Underflow(pa_stream*, void* self) { static_cast<Connection*>(self)->source_->Starved(); }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  int rate_ = 48000;  // should the server not say
  AudioStream* source_ = nullptr;
  std::vector<float> buffer_;
  std::atomic<bool> owed_ = false;
  pa_defer_event* wake_ = nullptr;
};

class Device final : public AudioStream {
 public:
  explicit Device(std::unique_ptr<Connection> connection)
      : AudioStream(connection->Rate(), size_t(kRequestSeconds * connection->Rate())),
        connection_(std::move(connection)) {}
  bool Play(std::string& why) { return connection_->Play(this, why); }

 private:
  // The server plays what it holds to the end; the stream closes with the device.
  void Stop() override {}
  void Fed() override { connection_->Owed(); }
  size_t Drop() override { return connection_->Drop(); }
  void Restart() override { connection_->Uncork(); }
  // The server asks when it likes, not a request at a time: the display's frames wake the
  // PC often enough to refill what it took.
  std::optional<std::chrono::steady_clock::time_point> NextChange() override { return std::nullopt; }

  std::unique_ptr<Connection> connection_;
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
