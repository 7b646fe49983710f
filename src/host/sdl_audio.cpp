#include "host/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <thread>
#include <vector>

#if QVMOD_HAVE_SAMPLERATE
#include <samplerate.h>
#endif

#include "platform/gf1.h"

namespace host {

#if QVMOD_HAVE_SAMPLERATE

namespace {

constexpr int kDeviceRate = 48000;     // when the device names no rate of its own
constexpr Uint16 kDeviceFrames = 512;  // about 11 ms: with the budget and the server under 60 ms
constexpr int kChannels = 2;
constexpr size_t kBytesPerFrame = sizeof(float) * kChannels;
constexpr size_t kLargestBatch = 4096;  // card frames, should the pacer not ask for a while

class Device final : public SdlAudio {
 public:
  Device(SDL_AudioDeviceID id, int rate, SRC_STATE* src) : id_(id), rate_(rate), src_(src) {}
  ~Device() override {
    SDL_CloseAudioDevice(id_);
    src_delete(src_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // The card hands over a few frames at a time; they are resampled in batches, each made
  // at one rate, and all that was made reaches the device before the pacer looks at it.
  void TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) override {
    if (voices != voices_ || pending_.size() >= kLargestBatch * kChannels) Resample();
    voices_ = voices;
    pending_.insert(pending_.end(), left_right, left_right + frames * kChannels);
  }

  void Finish() override {
    Resample();
    // Let what was made be heard, then stop.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (SDL_GetQueuedAudioSize(id_) > 0 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    SDL_PauseAudioDevice(id_, 1);
  }

  pc::Time Played() override {
    Resample();
    uint64_t heard = queued_ - SDL_GetQueuedAudioSize(id_) / kBytesPerFrame;
    return pc::Time(double(heard) * double(pc::kUnitsPerSecond) / rate_);
  }

 private:
  void Resample() {
    size_t frames = pending_.size() / kChannels;
    if (frames == 0) return;
    in_.resize(pending_.size());
    src_short_to_float_array(pending_.data(), in_.data(), int(in_.size()));
    pending_.clear();
    double ratio = double(rate_) * voices_ / pc::kGf1VoiceHz;
    out_.resize(size_t(double(frames) * ratio + 64) * kChannels);
    SRC_DATA d{};
    d.data_in = in_.data();
    d.input_frames = long(frames);
    d.data_out = out_.data();
    d.output_frames = long(out_.size() / kChannels);
    d.src_ratio = ratio;
    while (d.input_frames > 0) {
      if (src_process(src_, &d) != 0) return;
      Queue(out_.data(), size_t(d.output_frames_gen));
      if (d.input_frames_used == 0 && d.output_frames_gen == 0) break;
      d.data_in += d.input_frames_used * kChannels;
      d.input_frames -= d.input_frames_used;
    }
  }

  void Queue(const float* frames, size_t n) {
    if (n == 0) return;
    SDL_QueueAudio(id_, frames, Uint32(n * kBytesPerFrame));
    queued_ += n;
  }

  SDL_AudioDeviceID id_;
  int rate_;
  SRC_STATE* src_;
  uint64_t queued_ = 0;  // frames handed to the device
  unsigned voices_ = pc::kGf1MaxVoices;  // of the frames pending
  std::vector<int16_t> pending_;
  std::vector<float> in_, out_;
};

}  // namespace

// The sound libraries under SDL write their own complaints on standard error; the user
// gets one line from us instead.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

std::unique_ptr<SdlAudio> OpenSdlAudio(std::string& why) {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec want{}, have{};
  // The device's own rate spares a second resampling behind it.
  want.freq = SDL_GetDefaultAudioInfo(nullptr, &have, 0) == 0 && have.freq > 0 ? have.freq : kDeviceRate;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = kDeviceFrames;
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  int error = 0;
  SRC_STATE* src = src_new(SRC_SINC_FASTEST, kChannels, &error);
  if (!src) {
    why = src_strerror(error);
    SDL_CloseAudioDevice(id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(id, 0);
  return std::make_unique<Device>(id, have.freq, src);
}

#else

std::unique_ptr<SdlAudio> OpenSdlAudio(std::string& why) {
  why = "this build has no resampler (libsamplerate)";
  return nullptr;
}

#endif

}  // namespace host
