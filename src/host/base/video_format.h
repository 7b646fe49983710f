// The video files qvmod writes: container and codecs by the file name's extension.
#pragma once

#include <string>

namespace host {

struct VideoFormat {
  const char* extension;       // with the dot
  const char* muxer;           // FFmpeg's name of the container
  const char* video_codec;     // FFmpeg's encoder names
  const char* lossless_codec;  // with --video-lossless; null where the container has none
  const char* audio_codec;
  const char* description;  // for messages: "H.264 + FLAC"
  // The container keeps the display size in whole pixels, its height the frame's: only a
  // frame height that is a multiple of 3 shows as 4:3 exactly.
  bool display_in_pixels;
};

// The format for path's extension (compared without regard to case), or null.
const VideoFormat* VideoFormatOf(const std::string& path);
// "'.mkv', '.mp4' or '.webm'", for the message about an unknown one.
std::string VideoExtensionsText();

}  // namespace host
