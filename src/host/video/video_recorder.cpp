/*
 * Turns a run in virtual time into pictures and sound for the encoder. The PC's clock leads to one
 * TakeScreen per frame time, sound comes in through TakeFrames, and both pass through Queue to the
 * worker thread, which alone feeds the encoder until it is joined. mutex_ guards the queue with
 * its count and flags, and changed_ wakes either side. Start sets the origin that frame times and
 * the sound's length are counted from; Finish fills both up to the present, lets the worker empty
 * the queue and then closes the file.
 */
#include "host/video/video_recorder.h"

#include "platform/devices/gf1/gf1.h"
#include "platform/devices/vga.h"

namespace host {

namespace {

// Pictures waiting for the encoder before the PC waits for it in turn: a few, as each
// holds a whole frame.
constexpr size_t kMostQueuedPictures = 4;

// Frames out per frame in: the card's rate is kGf1VoiceHz / voices, so more voices mean a lower
// rate and a larger ratio.
double SoundRatio(unsigned voices) { return double(kVideoSoundRate) * voices / pc::kGf1VoiceHz; }

int Gcd(int a, int b) { return b == 0 ? a : Gcd(b, a % b); }

// The pixels' shape that shows the whole frame as 4:3, as the VGA's monitor showed
// each mode.
Rational PixelAspect(int width, int height) {
  // At 1280 x 800 this is 3200 over 3840, and the common divisor 640 makes it 5:6.
  int num = 4 * height, den = 3 * width;
  int g = Gcd(num, den);
  return {num / g, den / g};
}

}  // namespace

Rational VideoFrameRate(unsigned fps) {
  if (fps != 0) return {int(fps), 1};
  return {int(pc::kLineHz), pc::kFrameLines};
}

pc::Time VideoFrameTime(uint64_t n, Rational rate) {
  using Wide = unsigned __int128;
  // The product can outgrow 64 bits. Adding num - 1 rounds up: with 1000 units a second at 60 fps,
  // frame 1 is due at 16.67 and gets (1000 + 59) / 60 = 17.
  Wide units = Wide(n) * pc::kUnitsPerSecond * unsigned(rate.den);
  return pc::Time((units + unsigned(rate.num) - 1) / unsigned(rate.num));
}

uint64_t VideoSoundFrames(pc::Time t) {
  using Wide = unsigned __int128;
  return uint64_t((Wide(t) * kVideoSoundRate + pc::kUnitsPerSecond / 2) / pc::kUnitsPerSecond);
}

std::unique_ptr<VideoRecorder> VideoRecorder::Open(const Options& options, const Font& font,
                                                   std::string& error) {
  VideoSettings settings;
  settings.path = options.video_path;
  settings.format = VideoFormatOf(options.video_path);
  if (!settings.format) {
    error = "unknown kind of file '" + options.video_path + "' (expected " + VideoExtensionsText() +
            ")";
    return nullptr;
  }
  settings.lossless = options.video_lossless;
  if (settings.lossless && !settings.format->lossless_codec) {
    error = "a lossless video needs a '.mkv' file, not '" + options.video_path + "'";
    return nullptr;
  }
  settings.width = options.video_width ? options.video_width : kDefaultVideoWidth;
  settings.height = options.video_height ? options.video_height : kDefaultVideoHeight;
  // Black rows below and above, 2 of them at 800, keep the display 4:3 and the height even.
  if (settings.format->display_in_pixels) settings.height = (settings.height + 5) / 6 * 6;
  settings.frame_rate = VideoFrameRate(options.video_fps);
  // Must follow the rounding of the height, or the shape would belong to another frame size.
  settings.pixel_aspect = PixelAspect(settings.width, settings.height);
  settings.sample_rate = kVideoSoundRate;
  std::unique_ptr<VideoEncoder> encoder = VideoEncoder::Open(settings, error);
  if (!encoder) return nullptr;
  return std::unique_ptr<VideoRecorder>(
      new VideoRecorder(options, font, std::move(encoder), settings.width, settings.height));
}

VideoRecorder::VideoRecorder(const Options& options, const Font& font,
                             std::unique_ptr<VideoEncoder> encoder, int width, int height)
    : font_(font),
      rate_(VideoFrameRate(options.video_fps)),
      encoder_(std::move(encoder)),
      canvas_(width, height),
      resampler_(SoundRatio(pc::kGf1MaxVoices)),
      voices_(pc::kGf1MaxVoices) {
  // Started in the body, when every member is built: the thread uses the queue and error_, which
  // is declared after worker_.
  worker_ = std::thread([this] { Encode(); });
}

VideoRecorder::~VideoRecorder() {
  *alive_ = false;
  {
    // Set under the lock, so that the worker cannot miss it between testing its condition and
    // going to sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void VideoRecorder::Start(pc::Time origin) {
  origin_ = origin;
  running_ = true;
  next_frame_ = 0;
  while (NextFrameTime() < pc::Now()) TakeScreen();
  ScheduleFrame();
}

pc::Time VideoRecorder::NextFrameTime() const {
  return origin_ + VideoFrameTime(next_frame_, rate_);
}

void VideoRecorder::ScheduleFrame() {
  // The event holds its own share of alive_, so it can fire after the recorder is gone and still
  // find out before touching it.
  pc::ScheduleAt(NextFrameTime(), [this, alive = alive_] {
    if (!*alive) return;
    TakeScreen();
    ScheduleFrame();
  });
}

void VideoRecorder::TakeScreen() {
  // Counted before the next event is set, which moves NextFrameTime on. Times come from the
  // frame's number, not from adding intervals, so rounding does not build up.
  ++next_frame_;
  DrawScreen(font_, CaptureScreen(), pc::Now(), screen_);
  if (canvas_.Draw(screen_) || !last_)
    last_ = std::make_shared<const std::vector<uint32_t>>(canvas_.Pixels());
  // An unchanged screen queues the same pointer again, which Encode recognises as a repeat.
  Queue({last_, {}});
}

// On the card's thread in a headless run: the sound goes to the encoder's queue as made.
void VideoRecorder::TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) {
  if (voices != voices_) {
    voices_ = voices;
    resampler_.SetRatio(SoundRatio(voices));
  }
  resampled_.clear();
  resampler_.Process(left_right, frames, resampled_);
  if (resampled_.empty()) return;
  sound_frames_ += resampled_.size() / 2;
  // Queues a copy; resampled_ keeps its storage for the next call.
  Queue({nullptr, resampled_});
}

void VideoRecorder::Finish() {
  if (!*alive_) return;
  // A run that never came to its start records nothing.
  if (!running_) Start(pc::Now());
  *alive_ = false;
  pc::Time end = pc::Now();
  while (NextFrameTime() < end) TakeScreen();
  // The sound up to the end: what the resampler still holds, then silence, to the frame.
  const uint64_t wanted = VideoSoundFrames(end - origin_);
  std::vector<float> tail;
  resampler_.Drain(tail);
  // Cuts or pads to the exact length; the min keeps the unsigned difference from wrapping when
  // enough was sent already. With 48000 wanted, 47990 sent and 6 drained, the tail becomes 10
  // frames, the last 4 silent.
  tail.resize(size_t(wanted - std::min(wanted, sound_frames_)) * 2, 0.0f);
  sound_frames_ += tail.size() / 2;
  if (!tail.empty()) Queue({nullptr, std::move(tail)});
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  // After the join this thread can use the encoder and error_ without the lock.
  worker_.join();
  if (!encoder_->Close() && error_.empty()) error_ = encoder_->Error();
}

void VideoRecorder::Queue(Work work) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (failed_) return;
  if (work.picture) {
    // Only pictures wait for room; sound goes straight in. A failure also ends the wait, as the
    // worker may free no more places.
    changed_.wait(lock, [this] { return queued_pictures_ < kMostQueuedPictures || failed_; });
    ++queued_pictures_;
  }
  queue_.push_back(std::move(work));
  changed_.notify_all();
}

void VideoRecorder::Encode() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Holding the last picture keeps its address from being reused, so equal pointers do mean the
  // same picture.
  Pixels last;
  while (true) {
    changed_.wait(lock, [this] { return !queue_.empty() || ending_; });
    // Reached with an empty queue only when ending_ is set, so work queued before the end is still
    // encoded.
    if (queue_.empty()) return;
    Work work = std::move(queue_.front());
    queue_.pop_front();
    // Encoding runs unlocked, so the PC can queue more meanwhile.
    lock.unlock();
    bool ok = true;
    if (work.picture) {
      ok = encoder_->AddPicture(work.picture == last ? nullptr : work.picture->data());
      last = work.picture;
    } else {
      ok = encoder_->AddSound(work.sound.data(), work.sound.size() / 2);
    }
    lock.lock();
    if (work.picture) --queued_pictures_;
    if (!ok && !failed_) {
      // The run has nothing more to give the file: it ends, and the file is closed.
      failed_ = true;
      error_ = encoder_->Error();
      queue_.clear();
      queued_pictures_ = 0;
      pc::RequestUserBreak();
    }
    changed_.notify_all();
  }
}

}  // namespace host
