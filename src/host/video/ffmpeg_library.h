// FFmpeg's libraries, loaded when a video is first recorded (or decoded, by the tests): a
// run that makes no video needs none of them, and qvmod plays where they are missing.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace host {

// Each library and the functions taken from it, by the name it exports; the decoding ones
// serve the tests, which read the videos back.
// clang-format off
#define QVMOD_AVUTIL_FUNCTIONS(X) \
  X(av_frame_alloc)               \
  X(av_frame_free)                \
  X(av_frame_get_buffer)          \
  X(av_frame_make_writable)       \
  X(av_dict_set)                  \
  X(av_dict_free)                 \
  X(av_strerror)                  \
  X(av_channel_layout_default)    \
  X(av_log_set_level)
// clang-format on
// clang-format off
#define QVMOD_AVCODEC_FUNCTIONS(X)   \
  X(avcodec_find_encoder_by_name)    \
  X(avcodec_find_decoder)            \
  X(avcodec_alloc_context3)          \
  X(avcodec_open2)                   \
  X(avcodec_parameters_from_context) \
  X(avcodec_parameters_to_context)   \
  X(avcodec_send_frame)              \
  X(avcodec_receive_packet)          \
  X(avcodec_send_packet)             \
  X(avcodec_receive_frame)           \
  X(avcodec_free_context)            \
  X(av_packet_alloc)                 \
  X(av_packet_free)                  \
  X(av_packet_unref)                 \
  X(av_packet_rescale_ts)
// clang-format on
// clang-format off
#define QVMOD_AVFORMAT_FUNCTIONS(X) \
  X(avformat_alloc_output_context2) \
  X(avformat_new_stream)            \
  X(avio_open)                      \
  X(avio_closep)                    \
  X(avformat_write_header)          \
  X(av_interleaved_write_frame)     \
  X(av_write_trailer)               \
  X(avformat_free_context)          \
  X(avformat_open_input)            \
  X(avformat_find_stream_info)      \
  X(av_read_frame)                  \
  X(avformat_close_input)
// clang-format on
// clang-format off
#define QVMOD_SWSCALE_FUNCTIONS(X) \
  X(sws_getContext)                \
  X(sws_scale)                     \
  X(sws_freeContext)
// clang-format on

struct FfmpegLibrary {
#define QVMOD_AV_MEMBER(name) decltype(&::name) name = nullptr;
  QVMOD_AVUTIL_FUNCTIONS(QVMOD_AV_MEMBER)
  QVMOD_AVCODEC_FUNCTIONS(QVMOD_AV_MEMBER)
  QVMOD_AVFORMAT_FUNCTIONS(QVMOD_AV_MEMBER)
  QVMOD_SWSCALE_FUNCTIONS(QVMOD_AV_MEMBER)
#undef QVMOD_AV_MEMBER
};

// Loads the libraries on the first call; false, with one line naming what is missing.
bool LoadFfmpeg(std::string& why);
// The loaded functions, once LoadFfmpeg has succeeded.
const FfmpegLibrary& Ffmpeg();

}  // namespace host
