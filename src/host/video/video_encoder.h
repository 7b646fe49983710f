// A video file being written with FFmpeg's libraries: 32-bit pictures of one size and
// stereo float sound at one rate, each stream encoded and the two interleaved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/base/video_format.h"
#include "host/video/yuv_frame.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;

namespace host {

struct Rational {
  int num = 0, den = 1;
};

struct VideoSettings {
  std::string path;
  const VideoFormat* format = nullptr;
  bool lossless = false;
  int width = 0, height = 0;
  Rational frame_rate;    // frames per second
  Rational pixel_aspect;  // of the pictures' pixels, width over height
  int sample_rate = 0;
};

class VideoEncoder {
 public:
  // Creates the file and its streams; null, with a one-line reason, when it cannot.
  static std::unique_ptr<VideoEncoder> Open(const VideoSettings& settings, std::string& error);
  ~VideoEncoder();

  // The next picture: width x height pixels 0xAARRGGBB, a row after another; or, with
  // null, the last one again. Each call returns false once writing has failed; Error says why.
  bool AddPicture(const uint32_t* argb);
  // Sound that follows what came before: frames of left, right in -1..1.
  bool AddSound(const float* left_right, size_t frames);
  // Encodes what the encoders hold and closes the file so that players read it whole.
  bool Close();

  const std::string& Error() const { return error_; }

 private:
  explicit VideoEncoder(const VideoSettings& settings) : settings_(settings) {}
  bool OpenVideo(std::string& error);
  bool OpenSound(std::string& error);
  bool Failed(int code, const char* what);
  bool Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
  bool SendSound(size_t frames);

  VideoSettings settings_;
  AVFormatContext* file_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* sound_ = nullptr;
  AVStream* video_stream_ = nullptr;
  AVStream* sound_stream_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVFrame* sound_frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::unique_ptr<YuvFrame> yuv_;  // when the codec takes no 32-bit pixels
  int64_t pictures_ = 0;
  int64_t sound_frames_ = 0;
  size_t sound_chunk_ = 0;  // frames per encoded sound frame
  size_t sound_held_ = 0;   // frames in sound_frame_ not yet sent
  bool header_written_ = false;
  bool closed_ = false;
  std::string error_;
};

}  // namespace host
