#include "host/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "host/resampler.h"
#include "platform/gf1.h"

namespace host {

namespace {

constexpr int kDeviceRate = 48000;     // when the device names no rate of its own
constexpr Uint16 kDeviceFrames = 512;  // about 11 ms: with the budget and the server under 60 ms
constexpr int kChannels = 2;
constexpr size_t kBytesPerFrame = sizeof(float) * kChannels;
constexpr size_t kLargestBatch = 4096;  // card frames, should the pacer not ask for a while

class Device final : public SdlAudio {
 public:
  Device(SDL_AudioDeviceID id, int rate) : id_(id), rate_(rate), resampler_(Ratio()) {}
  ~Device() override {
    SDL_CloseAudioDevice(id_);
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
  double Ratio() const { return double(rate_) * voices_ / pc::kGf1VoiceHz; }

  void Resample() {
    if (pending_.empty()) return;
    resampler_.SetRatio(Ratio());
    out_.clear();
    resampler_.Process(pending_.data(), pending_.size() / kChannels, out_);
    pending_.clear();
    Queue(out_.data(), out_.size() / kChannels);
  }

  void Queue(const float* frames, size_t n) {
    if (n == 0) return;
    SDL_QueueAudio(id_, frames, Uint32(n * kBytesPerFrame));
    queued_ += n;
  }

  SDL_AudioDeviceID id_;
  int rate_;
  uint64_t queued_ = 0;  // frames handed to the device
  unsigned voices_ = pc::kGf1MaxVoices;  // of the frames pending
  Resampler resampler_;
  std::vector<int16_t> pending_;
  std::vector<float> out_;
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
  SDL_PauseAudioDevice(id, 0);
  return std::make_unique<Device>(id, have.freq);
}

}  // namespace host
