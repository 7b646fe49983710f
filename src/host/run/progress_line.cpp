/*
 * Turns a render's figures into status text; nothing here prints or keeps state. ProgressLine and
 * FinishedLine format their times through Clock. FitToWidth then shortens a finished line,
 * counting UTF-8 characters rather than bytes so that no cut falls inside one.
 */
#include "host/run/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {

namespace {

constexpr int kBarWidth = 20;

// Minutes are not carried into hours: 3600 without tenths gives "60:00".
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

size_t Characters(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += (uint8_t(c) & 0xC0) != 0x80;
  return n;
}

// The byte where the character numbered from the start begins (the size past the last).
size_t ByteOf(const std::string& text, size_t character) {
  size_t at = 0;
  for (size_t seen = 0; at < text.size(); ++at) {
    // Continuation bytes (10xxxxxx) fail the first test, so seen counts only the bytes that begin
    // a character.
    if ((uint8_t(text[at]) & 0xC0) != 0x80 && seen++ == character) return at;
  }
  return at;
}

}  // namespace

std::string FitToWidth(const std::string& label, const std::string& name, const std::string& line,
                       size_t columns) {
  std::string whole = label + name + "  " + line;
  if (columns == 0 || Characters(whole) < columns) return whole;
  const std::string kCut = "...";
  const size_t fixed = Characters(label) + kCut.size() + 2 + Characters(line);
  if (fixed < columns) {
    // With 40 columns, a label of 5 and a line of 20, fixed is 30 and keep 9, making 39
    // characters. The name is longer than keep here, since the whole did not fit, so the
    // subtraction below cannot wrap.
    const size_t keep = columns - 1 - fixed;
    return label + kCut + name.substr(ByteOf(name, Characters(name) - keep)) + "  " + line;
  }
  const std::string nameless = label + kCut + "  " + line;
  return nameless.substr(0, ByteOf(nameless, columns - 1));
}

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
  // The clamp keeps filled within the bar; beyond it the count of dots would go negative and wrap
  // as a size_t.
  double done = std::clamp(s.recorded / *s.limit, 0.0, 1.0);
  int filled = int(done * kBarWidth);
  std::string line =
      "[" + std::string(size_t(filled), '#') + std::string(size_t(kBarWidth - filled), '.') + "]";
  char percent[16];
  std::snprintf(percent, sizeof percent, " %3d%%  ", int(done * 100));
  line += percent + Clock(s.recorded, true) + " of " + Clock(*s.limit, true) + tail;
  // 45 s still to record at 3x shows "0:15 left"; at speed 0 there is no estimate.
  if (speed > 0) line += "  " + Clock(std::ceil((*s.limit - s.recorded) / speed), false) + " left";
  return line;
}

}  // namespace host
