// --video: the PC's screen at each frame time of virtual time and the card's sound at
// 48 kHz through the sound device's resampler, written to a video file while the run goes on.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/device_resampler.h"
#include "host/base/run_outputs.h"
#include "host/options/options.h"
#include "host/screen/console_font.h"
#include "host/screen/screen_picture.h"
#include "host/video/video_canvas.h"
#include "host/video/video_encoder.h"

namespace host {

constexpr int kVideoSoundRate = 48000;
constexpr int kDefaultVideoWidth = 1280;  // mode 13h at four times its size
constexpr int kDefaultVideoHeight = 800;

// The frame rate of a recording: the VGA's own refresh unless fps is given.
Rational VideoFrameRate(unsigned fps);
// When frame n of a recording at that rate shows the screen: the first clock unit at or
// after its exact time.
pc::Time VideoFrameTime(uint64_t n, Rational rate);
// Sound frames at the video's rate in virtual time t, to the nearest.
uint64_t VideoSoundFrames(pc::Time t);

class VideoRecorder final : public AudioOutput {
 public:
  // Creates the file; null, with a one-line reason, when it cannot.
  static std::unique_ptr<VideoRecorder> Open(const Options& options, const Font& font,
                                             std::string& error);
  ~VideoRecorder() override;

  // Puts the frame times on the PC's clock, frame 0 at origin, from now on: after the PC
  // has booted. The sound it takes is taken as beginning at origin too.
  void Start(pc::Time origin);
  void TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) override;
  // Takes the frames and sound due up to now and closes the file.
  void Finish() override;
  // After Finish: false, with the reason, when the file could not be written whole.
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  using Pixels = std::shared_ptr<const std::vector<uint32_t>>;
  struct Work {
    Pixels picture;            // or, when null,
    std::vector<float> sound;  // frames of left, right
  };

  VideoRecorder(const Options& options, const Font& font, std::unique_ptr<VideoEncoder> encoder,
                int width, int height);
  pc::Time NextFrameTime() const;
  void ScheduleFrame();
  void TakeScreen();
  void Queue(Work work);
  void Encode();  // the worker thread

  const Font& font_;
  Rational rate_;
  std::unique_ptr<VideoEncoder> encoder_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  pc::Time origin_ = 0;  // of frame 0 and the first sound
  bool running_ = false;
  uint64_t next_frame_ = 0;
  Picture screen_;
  VideoCanvas canvas_;
  Pixels last_;

  DeviceResampler resampler_;
  unsigned voices_ = 0;
  std::vector<float> resampled_;
  uint64_t sound_frames_ = 0;  // handed to the encoder

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Work> queue_;
  size_t queued_pictures_ = 0;
  bool ending_ = false;
  bool failed_ = false;
  std::thread worker_;
  std::string error_;
};

}  // namespace host
