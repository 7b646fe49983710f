#include "host/video/video_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/video/ffmpeg_library.h"

namespace host {

namespace {

// x264 at a speed that records a minute in half a minute on two cores; the screen's flat
// colours and sharp edges want a lower quantizer than a camera's pictures do. Against a
// lossless recording "ultrafast" measures no worse than "veryfast" (SSIM 0.960 against
// 0.953 in RGB, PSNR 39.0 against 38.3 dB) in 0.6 of the time, for 1.6 times the bytes.
constexpr const char* kX264Preset = "ultrafast";
constexpr const char* kX264Quality = "18";
// libvpx is far slower than x264: its real-time mode at its fastest, told that the
// pictures are a screen's, with no frames held back to look ahead. Speed 9 is beyond the
// range FFmpeg's "cpu-used" takes, but its older name "speed" passes it on; 8 stays where
// that name is gone. Blocks that hardly changed since the last frame, as most of a
// screen's are, are skipped. Against speed 8 without the skipping: 22 % fewer
// instructions, SSIM 0.943 against 0.946 in RGB, PSNR 30.9 dB as before.
constexpr const char* kVp9Deadline = "realtime";
constexpr const char* kVp9Speed = "8";
constexpr const char* kVp9FasterSpeed = "9";
constexpr const char* kVp9StaticThreshold = "100";
constexpr const char* kVp9Quality = "30";
// Seeking lands on keyframes, and fragmented MP4 is cut at them, so this also bounds what a
// cut-short MP4 loses.
constexpr int kKeyframeSeconds = 4;
constexpr int kChannels = 2;
// Used when the codec sets no frame size of its own.
constexpr size_t kVariableSoundChunk = 1024;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  Ffmpeg().av_strerror(code, text, sizeof text);
  return text;
}

// Our pixels as they lie in memory (little-endian 0xAARRGGBB): B, G, R, A.
constexpr AVPixelFormat kOurPixels = AV_PIX_FMT_BGRA;

bool Offers(const AVPixelFormat* list, AVPixelFormat f) {
  for (; list && *list != AV_PIX_FMT_NONE; ++list) {
    if (*list == f) return true;
  }
  return false;
}

// The outer loop runs over our own list, so our order of preference wins over the codec's. NONE
// means AddSound could not fill this encoder's frames, and OpenSound then refuses it.
AVSampleFormat SoundFormat(const AVCodec* codec) {
  static const AVSampleFormat kLiked[] = {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP};
  for (AVSampleFormat liked : kLiked) {
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
      if (*f == liked) return liked;
    }
  }
  return AV_SAMPLE_FMT_NONE;
}

}  // namespace

std::unique_ptr<VideoEncoder> VideoEncoder::Open(const VideoSettings& settings,
                                                 std::string& error) {
  if (!LoadFfmpeg(error)) return nullptr;
  const FfmpegLibrary& av = Ffmpeg();
  std::unique_ptr<VideoEncoder> v(new VideoEncoder(settings));
  if (av.avformat_alloc_output_context2(&v->file_, nullptr, settings.format->muxer,
                                        settings.path.c_str()) < 0 ||
      !v->file_) {
    error = std::string("this FFmpeg cannot write ") + settings.format->muxer + " files";
    return nullptr;
  }
  if (!v->OpenVideo(error) || !v->OpenSound(error)) return nullptr;
  v->packet_ = av.av_packet_alloc();
  int code = av.avio_open(&v->file_->pb, settings.path.c_str(), AVIO_FLAG_WRITE);
  if (code < 0) {
    error = "cannot create '" + settings.path + "': " + AvError(code);
    return nullptr;
  }
  AVDictionary* options = nullptr;
  // Should the run be cut short or the disk fill up, the file plays up to its last part
  // written whole: a second of Matroska, a fragment of MP4 (a plain one needs its index
  // written at the end).
  if (std::strcmp(settings.format->muxer, "mp4") == 0) {
    av.av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  } else {
    av.av_dict_set(&options, "cluster_time_limit", "1000", 0);
  }
  code = av.avformat_write_header(v->file_, &options);
  av.av_dict_free(&options);
  if (code < 0) {
    error = "cannot write '" + settings.path + "': " + AvError(code);
    return nullptr;
  }
  v->header_written_ = true;
  return v;
}

bool VideoEncoder::OpenVideo(std::string& error) {
  const FfmpegLibrary& av = Ffmpeg();
  const char* name =
      settings_.lossless ? settings_.format->lossless_codec : settings_.format->video_codec;
  const AVCodec* codec = av.avcodec_find_encoder_by_name(name);
  if (!codec) {
    error = std::string("the installed libavcodec has no ") + name + " encoder (for " +
            settings_.format->description + ")";
    return false;
  }
  video_ = av.avcodec_alloc_context3(codec);
  video_->width = settings_.width;
  video_->height = settings_.height;
  video_->time_base = {settings_.frame_rate.den, settings_.frame_rate.num};
  video_->framerate = {settings_.frame_rate.num, settings_.frame_rate.den};
  video_->sample_aspect_ratio = {settings_.pixel_aspect.num, settings_.pixel_aspect.den};
  video_->gop_size = kKeyframeSeconds * settings_.frame_rate.num / settings_.frame_rate.den;
  video_->thread_count = 0;
  bool direct = Offers(codec->pix_fmts, kOurPixels);
  video_->pix_fmt = direct ? kOurPixels : AV_PIX_FMT_YUV420P;
  if (!direct) {
    video_->colorspace = AVCOL_SPC_SMPTE170M;  // the conversion's matrix (BT.601)
    video_->color_range = AVCOL_RANGE_MPEG;
  }
  if (file_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  if (std::strcmp(name, "libx264") == 0) {
    av.av_dict_set(&options, "preset", kX264Preset, 0);
    av.av_dict_set(&options, "crf", kX264Quality, 0);
  } else if (std::strcmp(name, "libvpx-vp9") == 0) {
    av.av_dict_set(&options, "deadline", kVp9Deadline, 0);
    av.av_dict_set(&options, "cpu-used", kVp9Speed, 0);
    av.av_dict_set(&options, "speed", kVp9FasterSpeed, 0);
    av.av_dict_set(&options, "tune-content", "screen", 0);
    av.av_dict_set(&options, "static-thresh", kVp9StaticThreshold, 0);
    av.av_dict_set(&options, "lag-in-frames", "0", 0);
    av.av_dict_set(&options, "row-mt", "1", 0);
    av.av_dict_set(&options, "crf", kVp9Quality, 0);
    video_->bit_rate = 0;
  } else if (std::strcmp(name, "ffv1") == 0) {
    av.av_dict_set(&options, "slices", "4", 0);  // lets it use more than one core
  }
  int code = av.avcodec_open2(video_, codec, &options);
  av.av_dict_free(&options);
  if (code < 0) {
    error = std::string("cannot start the ") + name + " encoder: " + AvError(code);
    return false;
  }
  video_stream_ = av.avformat_new_stream(file_, nullptr);
  av.avcodec_parameters_from_context(video_stream_->codecpar, video_);
  video_stream_->time_base = video_->time_base;
  video_stream_->avg_frame_rate = video_->framerate;
  video_stream_->sample_aspect_ratio = video_->sample_aspect_ratio;

  picture_ = av.av_frame_alloc();
  picture_->format = video_->pix_fmt;
  picture_->width = settings_.width;
  picture_->height = settings_.height;
  av.av_frame_get_buffer(picture_, 0);
  if (!direct) yuv_ = std::make_unique<YuvFrame>();
  return true;
}

bool VideoEncoder::OpenSound(std::string& error) {
  const FfmpegLibrary& av = Ffmpeg();
  const char* name = settings_.format->audio_codec;
  const AVCodec* codec = av.avcodec_find_encoder_by_name(name);
  AVSampleFormat format = codec ? SoundFormat(codec) : AV_SAMPLE_FMT_NONE;
  if (format == AV_SAMPLE_FMT_NONE) {
    error = std::string("the installed libavcodec has no ") + name + " encoder (for " +
            settings_.format->description + ")";
    return false;
  }
  sound_ = av.avcodec_alloc_context3(codec);
  sound_->sample_fmt = format;
  sound_->sample_rate = settings_.sample_rate;
  av.av_channel_layout_default(&sound_->ch_layout, kChannels);
  sound_->time_base = {1, settings_.sample_rate};
  if (sound_->codec_id == AV_CODEC_ID_AAC || sound_->codec_id == AV_CODEC_ID_OPUS)
    sound_->bit_rate = 192000;
  if (file_->oformat->flags & AVFMT_GLOBALHEADER) sound_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int code = av.avcodec_open2(sound_, codec, nullptr);
  if (code < 0) {
    error = std::string("cannot start the ") + name + " encoder: " + AvError(code);
    return false;
  }
  sound_stream_ = av.avformat_new_stream(file_, nullptr);
  av.avcodec_parameters_from_context(sound_stream_->codecpar, sound_);
  sound_stream_->time_base = sound_->time_base;
  bool variable =
      (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || sound_->frame_size <= 0;
  sound_chunk_ = variable ? kVariableSoundChunk : size_t(sound_->frame_size);
  sound_frame_ = av.av_frame_alloc();
  sound_frame_->format = format;
  sound_frame_->sample_rate = settings_.sample_rate;
  av.av_channel_layout_default(&sound_frame_->ch_layout, kChannels);
  sound_frame_->nb_samples = int(sound_chunk_);
  av.av_frame_get_buffer(sound_frame_, 0);
  return true;
}

VideoEncoder::~VideoEncoder() {
  const FfmpegLibrary& av = Ffmpeg();
  if (header_written_ && !closed_) Close();
  av.av_frame_free(&picture_);
  av.av_frame_free(&sound_frame_);
  av.av_packet_free(&packet_);
  av.avcodec_free_context(&video_);
  av.avcodec_free_context(&sound_);
  if (file_) {
    if (file_->pb) av.avio_closep(&file_->pb);
    av.avformat_free_context(file_);
  }
}

bool VideoEncoder::Failed(int code, const char* what) {
  if (error_.empty())
    error_ = std::string("cannot ") + what + " '" + settings_.path + "': " + AvError(code);
  return false;
}

// Hands a frame (null: the end) to its encoder and writes the packets it gives back.
bool VideoEncoder::Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  const FfmpegLibrary& av = Ffmpeg();
  int code = av.avcodec_send_frame(codec, frame);
  if (code < 0) return Failed(code, "encode");
  // One frame may yield no packet, as encoders look ahead, or several, so all that are ready are
  // taken.
  while ((code = av.avcodec_receive_packet(codec, packet_)) >= 0) {
    // Writing the header may change the stream's time base. At 70 pictures a second, pts 7 becomes
    // 100 in a stream that counts milliseconds.
    av.av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    // Takes over the packet's data and leaves packet_ blank for the next round, so no unref is
    // needed.
    code = av.av_interleaved_write_frame(file_, packet_);
    if (code < 0) return Failed(code, "write");
  }
  // EAGAIN means the encoder wants more input and EOF that it is drained; both are normal ends of
  // the loop.
  return code == AVERROR(EAGAIN) || code == AVERROR_EOF || Failed(code, "encode");
}

bool VideoEncoder::AddPicture(const uint32_t* argb) {
  if (!error_.empty()) return false;
  const FfmpegLibrary& av = Ffmpeg();
  // Writable keeps the content: a repeated picture costs no conversion.
  int code = av.av_frame_make_writable(picture_);
  if (code < 0) return Failed(code, "encode");
  const int row_bytes = settings_.width * 4;
  if (argb && yuv_) {
    yuv_->Convert(argb, settings_.width, settings_.height, picture_->data, picture_->linesize);
  } else if (argb) {
    for (int y = 0; y < settings_.height; ++y) {
      std::memcpy(picture_->data[0] + ptrdiff_t(y) * picture_->linesize[0],
                  argb + ptrdiff_t(y) * settings_.width, size_t(row_bytes));
    }
  }
  picture_->pts = pictures_++;
  return Send(video_, video_stream_, picture_);
}

// Gathers sound into chunks of sound_chunk_ frames and sends each as it fills. With chunks of 1024
// and 1000 held, 100 more frames send one chunk and leave 76 held.
bool VideoEncoder::AddSound(const float* left_right, size_t frames) {
  while (frames > 0 && error_.empty()) {
    // The encoder may still refer to the buffer sent last, so a new chunk must not overwrite it.
    if (sound_held_ == 0) {
      int code = Ffmpeg().av_frame_make_writable(sound_frame_);
      if (code < 0) return Failed(code, "encode");
    }
    size_t n = std::min(frames, sound_chunk_ - sound_held_);
    for (size_t i = 0; i < n; ++i) {
      for (int c = 0; c < kChannels; ++c) {
        // Without the clamp, louder samples would overflow the 16-bit conversion; 1.0 becomes
        // 32767 and -1.0 becomes -32767.
        float s = std::clamp(left_right[i * kChannels + size_t(c)], -1.0f, 1.0f);
        size_t at = sound_held_ + i;
        switch (sound_->sample_fmt) {
          case AV_SAMPLE_FMT_S16:
            reinterpret_cast<int16_t*>(sound_frame_->data[0])[at * kChannels + size_t(c)] =
                int16_t(std::lround(s * 32767.0f));
            break;
          case AV_SAMPLE_FMT_FLT:
            reinterpret_cast<float*>(sound_frame_->data[0])[at * kChannels + size_t(c)] = s;
            break;
          default:  // planar float
            reinterpret_cast<float*>(sound_frame_->data[c])[at] = s;
            break;
        }
      }
    }
    left_right += n * kChannels;
    frames -= n;
    sound_held_ += n;
    if (sound_held_ == sound_chunk_ && !SendSound(sound_held_)) return false;
  }
  return error_.empty();
}

// Sends the held frames, stamped with the count of those sent before, as the time base is one
// sample. Only Close passes less than a full chunk, which fixed-size codecs accept just as their
// last frame.
bool VideoEncoder::SendSound(size_t frames) {
  sound_frame_->nb_samples = int(frames);
  sound_frame_->pts = sound_frames_;
  sound_frames_ += int64_t(frames);
  sound_held_ = 0;
  return Send(sound_, sound_stream_, sound_frame_);
}

bool VideoEncoder::Close() {
  if (closed_) return error_.empty();
  // Set before the work, so a failure below cannot lead to a second trailer.
  closed_ = true;
  // After a failed write the encoders are left as they are; the container is still closed.
  if (error_.empty()) {
    // The partial chunk goes before the null frames, after which an encoder accepts no more input.
    // Failures here need no check, as Send records them in error_.
    if (sound_held_ > 0) SendSound(sound_held_);
    Send(video_, video_stream_, nullptr);
    Send(sound_, sound_stream_, nullptr);
  }
  const FfmpegLibrary& av = Ffmpeg();
  // Also writes out packets the muxer still holds for interleaving.
  int code = av.av_write_trailer(file_);
  if (code < 0) Failed(code, "write");
  // Closing flushes the last buffered bytes, so a full disk may show up only here.
  code = av.avio_closep(&file_->pb);
  if (code < 0) Failed(code, "write");
  return error_.empty();
}

}  // namespace host
