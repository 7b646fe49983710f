/*
 * Scales the PC's screen into a video frame of fixed size, redrawing only what changed.
 * PlaceScreen works out the rectangle, and Draw keeps it with a table of source columns until the
 * picture's size changes.
 */
#include "host/video/video_canvas.h"

#include <algorithm>

namespace host {

Placement PlaceScreen(int screen_width, int screen_height, int frame_width, int frame_height) {
  Placement p;
  // 320 x 200 in 1280 x 720 gives min(4, 3) = 3, so 960 x 600 at (160, 60).
  int scale = std::min(frame_width / screen_width, frame_height / screen_height);
  if (scale >= 1) {
    p.width = screen_width * scale;
    p.height = screen_height * scale;
  } else if (frame_width * screen_height <= frame_height * screen_width) {
    p.width = frame_width;
    // 640 x 400 in 320 x 240 becomes 320 x 200; at least 1, because Draw divides by it.
    p.height = std::max(1, screen_height * frame_width / screen_width);
  } else {
    p.height = frame_height;
    p.width = std::max(1, screen_width * frame_height / screen_height);
  }
  p.x = (frame_width - p.width) / 2;
  p.y = (frame_height - p.height) / 2;
  return p;
}

bool VideoCanvas::Draw(Picture& picture) {
  if (picture.width == 0) return false;
  if (picture.width != screen_width_ || picture.height != screen_height_) {
    // A new mode: what the last one left around the picture goes.
    std::fill(argb_.begin(), argb_.end(), 0xFF000000u);
    // The fill wiped the old image, so every row must be drawn again.
    std::fill(picture.dirty.begin(), picture.dirty.end(), true);
    screen_width_ = picture.width;
    screen_height_ = picture.height;
    placement_ = PlaceScreen(picture.width, picture.height, width_, height_);
    source_x_.resize(size_t(placement_.width));
    for (int x = 0; x < placement_.width; ++x)
      source_x_[size_t(x)] = x * picture.width / placement_.width;
  }
  const Placement& p = placement_;
  bool changed = false;
  int last_row = -1;
  for (int y = 0; y < p.height; ++y) {
    int source_row = y * picture.height / p.height;
    if (!picture.dirty[size_t(source_row)]) continue;
    changed = true;
    uint32_t* out = &argb_[size_t((p.y + y) * width_ + p.x)];
    // Source rows never decrease, so a repeat was drawn just above in this same pass.
    if (source_row == last_row) {
      std::copy_n(out - width_, p.width, out);  // the row above is this one's
      continue;
    }
    last_row = source_row;
    const uint32_t* src = &picture.argb[size_t(source_row * picture.width)];
    for (int x = 0; x < p.width; ++x) out[x] = src[source_x_[size_t(x)]];
  }
  std::fill(picture.dirty.begin(), picture.dirty.end(), false);
  return changed;
}

}  // namespace host
