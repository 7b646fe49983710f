#include "host/audio/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "host/audio/device_open_limit.h"
#include "host/sdl/sdl_library.h"

namespace host {

namespace {

constexpr int kDeviceRate = 48000;      // when the device names no rate of its own
constexpr Uint16 kDeviceFrames = 2048;  // about 43 ms: some 23 calls a second
constexpr int kChannels = 2;

// SDL opens its device before the stream can know the rate and buffer it settled on; the
// device stays paused, and its callback silent, until the stream is in place.
class Device final : public AudioStream {
 public:
  using Slot = std::unique_ptr<Device*>;
  Device(SDL_AudioDeviceID id, const SDL_AudioSpec& have, Slot slot)
      : AudioStream(have.freq, have.samples), id_(id), slot_(std::move(slot)) {
    *slot_ = this;
  }
  ~Device() override {
    Sdl().CloseAudioDevice(id_);
    Sdl().QuitSubSystem(SDL_INIT_AUDIO);
  }

  static void SDLCALL Pull(void* slot, Uint8* stream, int bytes) {
    auto* out = reinterpret_cast<float*>(stream);
    size_t frames = size_t(bytes) / sizeof(float) / kChannels;
    Device* device = *static_cast<Device**>(slot);
    // SDL asks when its own buffer is empty.
    size_t n = device ? device->Take(out, frames, std::chrono::nanoseconds(0)) : 0;
    std::fill(out + n * kChannels, out + frames * kChannels, 0.0f);  // nothing made yet: silence
  }

 private:
  void Stop() override { Sdl().PauseAudioDevice(id_, 1); }
  // SDL keeps its one small buffer, played on after the pause: nothing is let go.
  size_t Drop() override {
    Sdl().PauseAudioDevice(id_, 1);
    return 0;
  }
  void Restart() override { Sdl().PauseAudioDevice(id_, 0); }

  SDL_AudioDeviceID id_;
  Slot slot_;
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

namespace {

std::unique_ptr<AudioStream> OpenDevice(std::string& why) {
  if (Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = Sdl().GetError();
    return nullptr;
  }
  SDL_AudioSpec want{}, have{};
  // The device's own rate spares a second resampling behind it.
  want.freq =
      Sdl().GetDefaultAudioInfo(nullptr, &have, 0) == 0 && have.freq > 0 ? have.freq : kDeviceRate;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = kDeviceFrames;
  Device::Slot slot = std::make_unique<Device*>(nullptr);
  want.callback = Device::Pull;
  want.userdata = slot.get();
  SDL_AudioDeviceID id =
      Sdl().OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    why = Sdl().GetError();
    Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  auto device = std::make_unique<Device>(id, have, std::move(slot));
  Sdl().PauseAudioDevice(id, 0);
  return device;
}

}  // namespace

// An open given up on is no longer kept quiet: what its library says later is seen.
std::unique_ptr<AudioStream> OpenSdlAudio(std::string& why) {
  if (!LoadSdl(why)) return nullptr;
  QuietStderr quiet;
  return OpenWithin(OpenDevice, kDeviceOpenLimit, why);
}

}  // namespace host
