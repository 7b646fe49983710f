// A video's frames are all of one size: the PC's screen in each mode is scaled by whole
// pixels to the largest size that fits (or, too large for the frame, shrunk to fit), and
// centred on black.
#pragma once

#include <cstdint>
#include <vector>

#include "host/screen/screen_picture.h"

namespace host {

// Where the screen lands in the frame.
struct Placement {
  int x = 0, y = 0;
  int width = 0, height = 0;
};
Placement PlaceScreen(int screen_width, int screen_height, int frame_width, int frame_height);

class VideoCanvas {
 public:
  VideoCanvas(int width, int height)
      : width_(width), height_(height), argb_(size_t(width * height), 0xFF000000u) {}

  // Brings the frame up to the picture, drawing only its rows marked dirty (and clearing
  // the marks); true when any pixel may have changed.
  bool Draw(Picture& picture);
  const std::vector<uint32_t>& Pixels() const { return argb_; }

 private:
  int width_, height_;
  std::vector<uint32_t> argb_;
  int screen_width_ = 0, screen_height_ = 0;
  Placement placement_;
  std::vector<int> source_x_;  // for each column of the placement
};

}  // namespace host
