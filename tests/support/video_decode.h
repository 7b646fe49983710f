// Video and picture files read back with FFmpeg's libraries, for the tests of --video.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/video/ffmpeg_library.h"

namespace videotest {

// Reads a whole media file through FFmpeg and reports what tests compare: codec names, picture
// size and count, sound length and chosen pictures. Decode opens the file, makes a decoder for
// each stream that has one, and empties that decoder after every packet and once more at the end.
// One lambda moves the decoded frames into the result, with a single frame buffer shared by all
// decoders. If the file cannot be opened, or reading stops before its end, ok stays false and
// error says which.
struct Decoded {
  bool ok = false;
  std::string error;
  std::string video_codec, audio_codec;
  int width = 0, height = 0;  // of the first picture
  bool sizes_steady = true;   // every picture of that size
  AVRational pixel_aspect{0, 1};
  int64_t pictures = 0;
  int sample_rate = 0;
  int64_t sound_frames = 0;
  std::vector<std::vector<uint32_t>> kept;  // the pictures asked for, as 0xAARRGGBB
};

// Decodes every packet of path; keeps the pictures whose numbers are in keep, in order.
inline Decoded Decode(const std::string& path, const std::vector<int64_t>& keep = {}) {
  const host::FfmpegLibrary& av = host::Ffmpeg();
  Decoded d;
  AVFormatContext* file = nullptr;
  if (av.avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0) {
    d.error = "cannot open " + path;
    return d;
  }
  av.avformat_find_stream_info(file, nullptr);
  std::vector<AVCodecContext*> codecs(file->nb_streams, nullptr);
  for (unsigned i = 0; i < file->nb_streams; ++i) {
    const AVCodecParameters* p = file->streams[i]->codecpar;
    const AVCodec* codec = av.avcodec_find_decoder(p->codec_id);
    // A stream without a decoder keeps its null entry in codecs, and both decoding loops skip it.
    if (!codec) continue;
    codecs[i] = av.avcodec_alloc_context3(codec);
    av.avcodec_parameters_to_context(codecs[i], p);
    av.avcodec_open2(codecs[i], codec, nullptr);
    (p->codec_type == AVMEDIA_TYPE_VIDEO ? d.video_codec : d.audio_codec) = codec->name;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO) d.pixel_aspect = file->streams[i]->sample_aspect_ratio;
  }
  AVPacket* packet = av.av_packet_alloc();
  AVFrame* frame = av.av_frame_alloc();
  SwsContext* to_argb = nullptr;
  auto drain = [&](AVCodecContext* c) {
    while (av.avcodec_receive_frame(c, frame) >= 0) {
      if (c->codec_type == AVMEDIA_TYPE_AUDIO) {
        d.sample_rate = frame->sample_rate;
        d.sound_frames += frame->nb_samples;
        continue;
      }
      if (d.pictures == 0) {
        d.width = frame->width;
        d.height = frame->height;
        to_argb = av.sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                    frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT,
                                    nullptr, nullptr, nullptr);
      }
      d.sizes_steady = d.sizes_steady && frame->width == d.width && frame->height == d.height;
      // keep must be ascending, because only its next number is compared: with {0, 5}, picture 0
      // is copied and then 5 is awaited. A change of size clears sizes_steady for good and so ends
      // the copying, since the scaler was built for the first picture's size.
      if (d.kept.size() < keep.size() && keep[d.kept.size()] == d.pictures && d.sizes_steady) {
        std::vector<uint32_t> argb(size_t(d.width * d.height));
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(argb.data())};
        int strides[1] = {d.width * 4};
        av.sws_scale(to_argb, frame->data, frame->linesize, 0, d.height, planes, strides);
        d.kept.push_back(std::move(argb));
      }
      ++d.pictures;
    }
  };
  int code;
  while ((code = av.av_read_frame(file, packet)) >= 0) {
    if (AVCodecContext* c = codecs[size_t(packet->stream_index)]) {
      av.avcodec_send_packet(c, packet);
      drain(c);
    }
    av.av_packet_unref(packet);
  }
  for (AVCodecContext* c : codecs) {
    if (!c) continue;
    // A null packet tells the decoder that its input has ended, so it hands out the frames it
    // still holds; without it the last pictures could be missing from the count.
    av.avcodec_send_packet(c, nullptr);
    drain(c);
  }
  d.ok = code == AVERROR_EOF;
  if (!d.ok) d.error = "reading " + path + " stopped short";
  if (to_argb) av.sws_freeContext(to_argb);
  av.av_frame_free(&frame);
  av.av_packet_free(&packet);
  for (AVCodecContext*& c : codecs) av.avcodec_free_context(&c);
  av.avformat_close_input(&file);
  return d;
}

}  // namespace videotest
