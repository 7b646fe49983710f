#include "host/audio/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/audio/resampler.h"
#include "host/sdl/sdl_library.h"
#include "platform/devices/gf1/gf1.h"

namespace host {

namespace {

constexpr int kDeviceRate = 48000;     // when the device names no rate of its own
constexpr Uint16 kDeviceFrames = 512;  // about 11 ms: with the budget and the server under 60 ms
constexpr int kChannels = 2;
constexpr size_t kLargestBatch = 4096;  // card frames, should the pacer not ask for a while

using Wall = std::chrono::steady_clock;

// The frames on their way to the device: the run puts them in, SDL's audio thread takes a
// device buffer at a time and notes when.
class DeviceQueue {
 public:
  static void SDLCALL Pull(void* self, Uint8* stream, int bytes) {
    static_cast<DeviceQueue*>(self)->Take(reinterpret_cast<float*>(stream),
                                          size_t(bytes) / sizeof(float) / kChannels);
  }

  void Put(const float* frames, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (read_ > 0 && read_ >= samples_.size() / 2) {
      samples_.erase(samples_.begin(), samples_.begin() + ptrdiff_t(read_));
      read_ = 0;
    }
    samples_.insert(samples_.end(), frames, frames + n * kChannels);
  }
  uint64_t Taken() {
    std::lock_guard<std::mutex> lock(mutex_);
    return taken_;
  }
  size_t Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return (samples_.size() - read_) / kChannels;
  }
  std::optional<Wall::time_point> LastTake() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_take_;
  }

 private:
  void Take(float* out, size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = std::min(frames, (samples_.size() - read_) / kChannels);
    std::copy_n(samples_.begin() + ptrdiff_t(read_), n * kChannels, out);
    std::fill(out + n * kChannels, out + frames * kChannels, 0.0f);  // nothing made yet: silence
    read_ += n * kChannels;
    taken_ += n;
    last_take_ = Wall::now();
  }

  std::mutex mutex_;
  std::vector<float> samples_;
  size_t read_ = 0;
  uint64_t taken_ = 0;
  std::optional<Wall::time_point> last_take_;
};

class Device final : public SdlAudio {
 public:
  Device(SDL_AudioDeviceID id, const SDL_AudioSpec& have, std::unique_ptr<DeviceQueue> queue)
      : id_(id),
        rate_(have.freq),
        period_(std::chrono::nanoseconds(int64_t(1e9 * have.samples / have.freq))),
        queue_(std::move(queue)),
        resampler_(Ratio()) {}
  ~Device() override {
    Sdl().CloseAudioDevice(id_);
    Sdl().QuitSubSystem(SDL_INIT_AUDIO);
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
    auto give_up = Wall::now() + std::chrono::milliseconds(200);
    while (queue_->Waiting() > 0 && Wall::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Sdl().PauseAudioDevice(id_, 1);
  }

  pc::Time Played() override {
    Resample();
    return pc::Time(double(queue_->Taken()) * double(pc::kUnitsPerSecond) / rate_);
  }

  std::optional<Wall::time_point> NextChange() override {
    std::optional<Wall::time_point> last = queue_->LastTake();
    if (!last) return std::nullopt;
    return *last + period_;
  }

 private:
  double Ratio() const { return double(rate_) * voices_ / pc::kGf1VoiceHz; }

  void Resample() {
    if (pending_.empty()) return;
    resampler_.SetRatio(Ratio());
    out_.clear();
    resampler_.Process(pending_.data(), pending_.size() / kChannels, out_);
    pending_.clear();
    if (!out_.empty()) queue_->Put(out_.data(), out_.size() / kChannels);
  }

  SDL_AudioDeviceID id_;
  int rate_;
  Wall::duration period_;  // of one device buffer
  std::unique_ptr<DeviceQueue> queue_;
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
  if (!LoadSdl(why)) return nullptr;
  QuietStderr quiet;
  if (Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = Sdl().GetError();
    return nullptr;
  }
  SDL_AudioSpec want{}, have{};
  // The device's own rate spares a second resampling behind it.
  want.freq = Sdl().GetDefaultAudioInfo(nullptr, &have, 0) == 0 && have.freq > 0 ? have.freq : kDeviceRate;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = kDeviceFrames;
  auto queue = std::make_unique<DeviceQueue>();
  want.callback = DeviceQueue::Pull;
  want.userdata = queue.get();
  SDL_AudioDeviceID id = Sdl().OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    why = Sdl().GetError();
    Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  auto device = std::make_unique<Device>(id, have, std::move(queue));
  Sdl().PauseAudioDevice(id, 0);
  return device;
}

}  // namespace host
