#include "host/run/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {

namespace {

constexpr int kBarWidth = 20;

std::string Clock(double seconds, bool tenths) {
  char text[32];
  auto whole = long(seconds);
  if (tenths) {
    std::snprintf(text, sizeof text, "%ld:%04.1f", whole / 60, seconds - double(whole / 60 * 60));
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

std::string ClockText(double seconds) { return Clock(seconds, true); }

std::string FinishedLine(double recorded, double wall) {
  char text[64];
  std::snprintf(text, sizeof text, " in %.1f s (%.0fx)", wall, wall > 0 ? recorded / wall : 0.0);
  return Clock(recorded, true) + text;
}

std::string ProgressLine(const RecordingState& s) {
  double speed = s.wall > 0 ? s.recorded / s.wall : 0;
  char tail[64];
  std::snprintf(tail, sizeof tail, "  %.1fx real time  %.1f MB", speed, double(s.file_bytes) / 1e6);
  if (!s.limit || *s.limit <= 0) return Clock(s.recorded, true) + " recorded" + tail;
  double done = std::clamp(s.recorded / *s.limit, 0.0, 1.0);
  int filled = int(done * kBarWidth);
  std::string line = "[" + std::string(size_t(filled), '#') + std::string(size_t(kBarWidth - filled), '.') + "]";
  char percent[16];
  std::snprintf(percent, sizeof percent, " %3d%%  ", int(done * 100));
  line += percent + Clock(s.recorded, true) + " of " + Clock(*s.limit, true) + tail;
  if (speed > 0) line += "  " + Clock(std::ceil((*s.limit - s.recorded) / speed), false) + " left";
  return line;
}

}  // namespace host
