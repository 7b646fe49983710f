/*
 * Draws a screen picture into a frame of fixed size, enlarged by a whole factor and centred. Rows
 * not marked dirty are skipped, so the canvas relies on its pixels and the last screen size
 * surviving between calls.
 */
#include "host/video_canvas.h"

#include <algorithm>

namespace host {

Placement PlaceScreen(int screen_width, int screen_height, int frame_width, int frame_height) {
  Placement p;
  // 320x200 in 1280x800 gives min(4, 4) = 4. A screen larger than the frame gets 1 and loses its
  // right and bottom edges through the min calls below.
  p.scale = std::max(1, std::min(frame_width / screen_width, frame_height / screen_height));
  p.width = std::min(frame_width, screen_width * p.scale);
  p.height = std::min(frame_height, screen_height * p.scale);
  p.x = (frame_width - p.width) / 2;
  p.y = (frame_height - p.height) / 2;
  return p;
}

bool VideoCanvas::Draw(Picture& picture) {
  if (picture.width == 0) return false;
  if (picture.width != screen_width_ || picture.height != screen_height_) {
    // A new mode: what the last one left around the picture goes.
    std::fill(argb_.begin(), argb_.end(), 0xFF000000u);
    // The fill erased the old rows, so all must be drawn again.
    std::fill(picture.dirty.begin(), picture.dirty.end(), true);
    screen_width_ = picture.width;
    screen_height_ = picture.height;
  }
  const Placement p = PlaceScreen(picture.width, picture.height, width_, height_);
  bool changed = false;
  for (int y = 0; y < p.height; ++y) {
    int source_row = y / p.scale;
    if (!picture.dirty[size_t(source_row)]) continue;
    changed = true;
    const uint32_t* src = &picture.argb[size_t(source_row * picture.width)];
    uint32_t* out = &argb_[size_t((p.y + y) * width_ + p.x)];
    if (y % p.scale != 0) {
      std::copy_n(out - width_, p.width, out);  // the row above is this one's
      continue;
    }
    for (int x = 0, sx = 0; x < p.width; ++sx) {
      for (int k = 0; k < p.scale && x < p.width; ++k) out[x++] = src[sx];
    }
  }
  // Clears the caller's marks, so the next call sees just later changes.
  std::fill(picture.dirty.begin(), picture.dirty.end(), false);
  return changed;
}

}  // namespace host
