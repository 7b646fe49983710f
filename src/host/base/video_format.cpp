/*
 * Picks a container and its codecs by matching the end of a path against one fixed table, and
 * builds the message text from that same table, so a new row reaches both.
 */
#include "host/base/video_format.h"

#include <algorithm>
#include <cctype>

namespace host {

namespace {

constexpr VideoFormat kVideoFormats[] = {
    {".mkv", "matroska", "libx264", "ffv1", "flac", "Matroska with H.264 + FLAC", false},
    {".mp4", "mp4", "libx264", nullptr, "aac", "MP4 with H.264 + AAC", false},
    {".webm", "webm", "libvpx-vp9", nullptr, "libopus", "WebM with VP9 + Opus", true},
};

}  // namespace

const VideoFormat* VideoFormatOf(const std::string& path) {
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const VideoFormat& f : kVideoFormats) {
    std::string ext = f.extension;
    // The name needs something before its extension: "a.MP4" matches, while ".mp4" and "out/.mp4"
    // do not.
    if (lower.size() > ext.size() &&
        lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0 &&
        lower[lower.size() - ext.size() - 1] != '/') {
      return &f;
    }
  }
  return nullptr;
}

std::string VideoExtensionsText() {
  std::string text;
  constexpr size_t n = std::size(kVideoFormats);
  for (size_t i = 0; i < n; ++i) {
    // The first entry is tested before the last, so a table of one would get no " or ".
    text += std::string(i == 0       ? ""
                        : i + 1 == n ? " or "
                                     : ", ") +
            "'" + kVideoFormats[i].extension + "'";
  }
  return text;
}

}  // namespace host
