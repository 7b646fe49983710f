#include "host/audio/audio_stream.h"

#include <algorithm>
#include <thread>

#include "platform/devices/gf1/gf1.h"

namespace host {

namespace {

constexpr int kChannels = 2;
constexpr size_t kLargestBatch = 4096;  // card frames, should the pacer not ask for a while
// At the end: long enough to hear the longest lead and a device's buffer.
constexpr auto kFinishGrace = std::chrono::milliseconds(600);
// Kept after the device took it, for a pause to play again what the device let go unheard.
constexpr double kKeptSeconds = 1.0;

}  // namespace

AudioStream::AudioStream(int rate, size_t chunk)
    : rate_(rate),
      period_(std::chrono::nanoseconds(int64_t(1e9 * double(chunk) / rate))),
      chunk_(ToTime(double(chunk) / rate)),
      voices_(pc::kGf1MaxVoices),
      resampler_(Ratio()) {}

double AudioStream::Ratio() const { return double(rate_) * voices_ / pc::kGf1VoiceHz; }

// The card hands over a few frames at a time; they are resampled in batches, each made at
// one rate, and all that was made reaches the queue before the pacer looks at it.
void AudioStream::TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) {
  if (voices != voices_ || pending_.size() >= kLargestBatch * kChannels) Resample();
  voices_ = voices;
  pending_.insert(pending_.end(), left_right, left_right + frames * kChannels);
}

void AudioStream::Resample() {
  if (pending_.empty()) return;
  resampler_.SetRatio(Ratio());
  out_.clear();
  resampler_.Process(pending_.data(), pending_.size() / kChannels, out_);
  pending_.clear();
  Queue();
}

void AudioStream::Queue() {
  if (out_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t kept = size_t(kKeptSeconds * rate_) * kChannels;
    if (read_ > kept && read_ - kept >= samples_.size() / 2) {
      samples_.erase(samples_.begin(), samples_.begin() + ptrdiff_t(read_ - kept));
      read_ = kept;
    }
    samples_.insert(samples_.end(), out_.begin(), out_.end());
    queued_ += out_.size() / kChannels;
    skipping_ = false;
  }
  Fed();
}

size_t AudioStream::Waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  DropDue();
  return (samples_.size() - read_) / kChannels;
}

void AudioStream::Finish() {
  Resample();
  out_.clear();
  resampler_.Drain(out_);
  Queue();
  auto give_up = Wall::now() + kFinishGrace;
  bool holding;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    holding = holding_;
  }
  // Held, the device plays nothing more.
  while (!holding && (Waiting() > 0 || Heard() < Played()) && Wall::now() < give_up) {
    Linger(std::chrono::milliseconds(5));
  }
  Stop();
}

pc::Time AudioStream::TimeAt(uint64_t position) const {
  pc::Time time = ToTime(double(position) / rate_);
  for (const Skip& skip : skips_) {
    if (skip.at > position) break;
    time += skip.time;
  }
  return time;
}

void AudioStream::Linger(std::chrono::milliseconds moment) { std::this_thread::sleep_for(moment); }

pc::Time AudioStream::Played() {
  Resample();
  std::lock_guard<std::mutex> lock(mutex_);
  DropDue();
  return TimeAt(taken_);
}

// What was taken last is heard once the device has played what it held before it.
pc::Time AudioStream::Heard() {
  std::lock_guard<std::mutex> lock(mutex_);
  DropDue();
  if (!last_take_) return 0;
  auto still_held = held_after_take_ - (Wall::now() - *last_take_);
  uint64_t held = still_held.count() > 0
                      ? uint64_t(std::chrono::duration<double>(still_held).count() * rate_)
                      : 0;
  heard_ = std::max(heard_, TimeAt(taken_ > held ? taken_ - held : 0));
  return heard_;
}

// Silence made while the program is busy is not queued: the next sound follows what is
// queued at once. The device running dry meanwhile is no shortage.
bool AudioStream::SkipSilence() {
  if (std::any_of(pending_.begin(), pending_.end(), [](int16_t s) { return s != 0; })) return false;
  pc::Time time = pc::Time(double(pending_.size() / kChannels) * voices_ *
                           double(pc::kUnitsPerSecond) / pc::kGf1VoiceHz);
  pending_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!skips_.empty() && skips_.back().at == queued_) {
    skips_.back().time += time;
  } else {
    skips_.push_back({queued_, time});
  }
  skipping_ = true;
  return true;
}

// The device takes a chunk at a time: the PC keeps the next chunk made, and the lead beyond it.
pc::Time AudioStream::Lead() {
  std::lock_guard<std::mutex> lock(mutex_);
  return chunk_ + lead_.Value();
}

std::optional<AudioStream::Wall::time_point> AudioStream::NextChange() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!last_take_ || silent_) return std::nullopt;
  return *last_take_ + period_;
}

void AudioStream::Hold(bool on) {
  if (!on) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      holding_ = false;
    }
    Restart();
    Fed();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = true;
  }
  size_t unheard = Drop();
  std::lock_guard<std::mutex> lock(mutex_);
  unheard = std::min({unheard, read_ / kChannels, size_t(taken_)});
  read_ -= unheard * kChannels;
  taken_ -= unheard;
  held_after_take_ = {};
}

size_t AudioStream::Take(float* out, size_t frames, std::chrono::nanoseconds buffered) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (holding_) return 0;
  size_t waiting = (samples_.size() - read_) / kChannels;
  size_t n = std::min(frames, waiting);
  std::copy_n(samples_.begin() + ptrdiff_t(read_), n * kChannels, out);
  read_ += n * kChannels;
  // Before the first sound is made, and while silence is skipped, an empty queue is no shortage.
  if ((taken_ > 0 || n > 0) && !(skipping_ && n == 0)) {
    double ahead = std::chrono::duration<double>(buffered).count() + double(waiting) / rate_;
    lead_.Took(ToTime(double(n) / rate_), ToTime(ahead));
  }
  taken_ += n;
  last_take_ = Wall::now();
  held_after_take_ = buffered + std::chrono::nanoseconds(int64_t(1e9 * double(n) / rate_));
  return n;
}

void AudioStream::Starved() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!skipping_ && !holding_) lead_.Starved();
}

void AudioStream::GoSilent() {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = true;
  silent_since_ = Wall::now();
  silent_taken_ = 0;
}

void AudioStream::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = false;
}

// What a device would have taken by now is dropped, and nothing of it is held. Sound the
// PC did not make in time is not owed later: a device plays on.
void AudioStream::DropDue() {
  if (!silent_) return;
  Wall::time_point now = Wall::now();
  auto due = uint64_t(std::chrono::duration<double>(now - silent_since_).count() * rate_);
  if (due <= silent_taken_) return;
  size_t waiting = (samples_.size() - read_) / kChannels;
  size_t n = size_t(std::min<uint64_t>(due - silent_taken_, waiting));
  read_ += n * kChannels;
  taken_ += n;
  silent_taken_ = due;
  last_take_ = now;
  held_after_take_ = Wall::duration(0);
}

}  // namespace host
