/*
 * Resamples the card's 16-bit stereo frames to float through libsoxr where it is built in and
 * starts, and through Resampler otherwise. The constructor settles which, and later calls go by
 * whether own_ is set. SetRatio has no output buffer from its caller, so what the old soxr engine
 * still held waits in pending_ until the next Process or Drain puts it ahead of newer sound.
 */
#include "host/audio/device_resampler.h"

#if QVMOD_HAVE_SOXR
#include "host/audio/soxr_library.h"
#endif

namespace host {

#if QVMOD_HAVE_SOXR
// A new ratio starts a new resampler, once the old one has given all it holds: the card
// changes its rate only when the program sets its voices.
class DeviceResampler::SoxrEngine {
 public:
  static std::unique_ptr<SoxrEngine> Open(double ratio) {
    if (!LoadSoxr()) return nullptr;
    auto s = std::unique_ptr<SoxrEngine>(new SoxrEngine);
    return s->Start(ratio) ? std::move(s) : nullptr;
  }
  ~SoxrEngine() { host::Soxr().delete_(resampler_); }

  void SetRatio(double ratio, std::vector<float>& out) {
    // AudioStream sets the ratio before each batch; draining for an unchanged one would end the
    // filter's input and break the sound there.
    if (ratio == ratio_) return;
    Drain(out);
    host::Soxr().delete_(resampler_);
    Start(ratio);
  }

  void Drain(std::vector<float>& out) { Run(nullptr, 0, out); }

  void Run(const int16_t* left_right, size_t frames, std::vector<float>& out) {
    size_t given = 0;
    while (true) {
      // In frames, not samples: 1000 frames at a ratio of 1.5 get room for 1756.
      size_t room = size_t(double(frames - given) * ratio_) + kSpare;
      size_t at = out.size();
      out.resize(at + 2 * room);
      size_t used = 0, made = 0;
      host::Soxr().process_(resampler_, left_right ? left_right + 2 * given : nullptr,
                            frames - given, &used, out.data() + at, room, &made);
      out.resize(at + 2 * made);
      given += used;
      // A pass that filled its room may have left more inside, so the loop goes on until one falls
      // short with all input taken. A drain has 0 frames and asks for 256 a pass.
      if (given >= frames && made < room) return;
    }
  }

 private:
  static constexpr size_t kSpare = 256;  // frames beyond the ratio's share: what soxr held back
  SoxrEngine() = default;
  bool Start(double ratio) {
    ratio_ = ratio;
    soxr_io_spec_t io = host::Soxr().io_spec_(SOXR_INT16_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t quality = host::Soxr().quality_spec_(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    // Only the quotient of the two rates matters, so with an input rate of 1 the ratio serves as
    // the output rate.
    resampler_ = host::Soxr().create_(1, ratio, 2, &error, &io, &quality, nullptr);
    return resampler_ && !error;
  }

  soxr_t resampler_ = nullptr;
  double ratio_ = 0;
};

DeviceResampler::DeviceResampler(double out_per_in) : soxr_(SoxrEngine::Open(out_per_in)) {
  if (!soxr_) own_ = std::make_unique<Resampler>(out_per_in);
}
#else
class DeviceResampler::SoxrEngine {};

DeviceResampler::DeviceResampler(double out_per_in)
    : own_(std::make_unique<Resampler>(out_per_in)) {}
#endif

DeviceResampler::~DeviceResampler() = default;

void DeviceResampler::SetRatio(double out_per_in) {
  if (own_) return own_->SetRatio(out_per_in);
#if QVMOD_HAVE_SOXR
  soxr_->SetRatio(out_per_in, pending_);
#endif
}

void DeviceResampler::Process(const int16_t* left_right, size_t frames, std::vector<float>& out) {
  if (own_) return own_->Process(left_right, frames, out);
#if QVMOD_HAVE_SOXR
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
  soxr_->Run(left_right, frames, out);
#endif
}

void DeviceResampler::Drain(std::vector<float>& out) {
  if (own_) return own_->Drain(out);
#if QVMOD_HAVE_SOXR
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
  soxr_->Drain(out);
#endif
}

}  // namespace host
