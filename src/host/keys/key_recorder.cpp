#include "host/keys/key_recorder.h"

#include <cerrno>
#include <cstring>

#include "host/keys/key_script.h"
#include "host/keys/pc_keys.h"
#include "platform/devices/keyboard_controller.h"

namespace host {

namespace {

KeyRecorder* g_recorder = nullptr;
// The first line, which says what the file is (and that an output may write it again).
constexpr const char* kKeyScriptHeader = "# qvmod key script: --keys @FILE plays it again\n";
// A line of the script holds this many words.
constexpr size_t kWordsPerLine = 8;

}  // namespace

// Twelve decimals are a thousandth of the clock's unit: read back, they give the same time.
std::string ExactSeconds(pc::Time at) {
  char text[40];
  std::snprintf(text, sizeof text, "%.12f", pc::ToSeconds(at));
  return text;
}

KeyRecorder::~KeyRecorder() { Close(); }

bool KeyRecorder::Open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_ || std::fputs(kKeyScriptHeader, file_) == EOF || std::fflush(file_) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void KeyRecorder::Take(pc::Time at, uint8_t byte) {
  if (byte == kGreyPrefix) {
    grey_ = true;
    return;
  }
  const PcKey key{uint8_t(byte & ~kBreakBit), grey_};
  grey_ = false;
  Write(ExactSeconds(at) + ":" + ((byte & kBreakBit) ? "-" : "+") + KeyScriptName(key));
}

void KeyRecorder::Write(const std::string& word) {
  if (!file_ || !ok_) return;
  const char* gap = words_ == 0 ? "" : words_ % kWordsPerLine == 0 ? "\n" : " ";
  ++words_;
  // Each word reaches the file at once: a session ended by anything keeps its keys.
  if (std::fprintf(file_, "%s%s", gap, word.c_str()) < 0 || std::fflush(file_) != 0) ok_ = false;
}

bool KeyRecorder::Close() {
  if (!file_) return ok_;
  if (words_ > 0 && std::fputc('\n', file_) == EOF) ok_ = false;
  if (std::fclose(file_) != 0) ok_ = false;
  file_ = nullptr;
  return ok_;
}

void RecordKeysTo(KeyRecorder* recorder) { g_recorder = recorder; }

void FeedScanByte(uint8_t byte) {
  if (g_recorder) g_recorder->Take(pc::Now(), byte);
  pc::TheKeyboardController().Feed(byte);
}

}  // namespace host
