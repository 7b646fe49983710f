#include "host/files/wav_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace host {

namespace {

constexpr unsigned kWavVoices = 32;
constexpr size_t kHeaderBytes = 44;
constexpr size_t kFlushFrames = 16384;

void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, uint16_t(v));
  Put16(p + 2, uint16_t(v >> 16));
}

}  // namespace

WavWriter::~WavWriter() {
  if (file_) Finish();
}

bool WavWriter::Open(const std::string& path) {
  // An existing file is written over, not emptied first: emptying it waits until the disk
  // has taken what an earlier run wrote, a long moment after a render of the same song.
  // Finish cuts it to what this run wrote.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  file_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (fd >= 0 && !file_) ::close(fd);
  ok_ = file_ != nullptr;
  frames_written_ = 0;
  voices_ = 0;
  have_prev_ = false;
  if (ok_) WriteHeader(0);
  return ok_;
}

void WavWriter::WriteHeader(uint32_t data_bytes) {
  uint8_t h[kHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + data_bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 2);
  Put32(h + 24, kWavRate);
  Put32(h + 28, kWavRate * 4);
  Put16(h + 32, 4);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data_bytes);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) ok_ = false;
}

void WavWriter::Emit(int16_t left, int16_t right) {
  buffer_.push_back(left);
  buffer_.push_back(right);
}

void WavWriter::EndSegment() {
  // The last frame of a resampled segment still sounds for its own length.
  if (have_prev_) {
    for (; out_tick_ < prev_tick_ + voices_; out_tick_ += kWavVoices) Emit(prev_[0], prev_[1]);
  }
  have_prev_ = false;
  prev_tick_ = out_tick_ = 0;
}

void WavWriter::TakeFrames(const int16_t* lr, size_t frames, unsigned voices) {
  if (!file_) return;
  if (voices != voices_) {
    EndSegment();
    voices_ = voices;
  }
  if (voices == kWavVoices) {
    buffer_.insert(buffer_.end(), lr, lr + 2 * frames);
  } else {
    for (size_t i = 0; i < frames; ++i) {
      const int16_t* cur = lr + 2 * i;
      if (have_prev_) {
        uint64_t cur_tick = prev_tick_ + voices;
        for (; out_tick_ < cur_tick; out_tick_ += kWavVoices) {
          int64_t num = int64_t(out_tick_ - prev_tick_);
          auto lerp = [&](int c) {
            return int16_t(prev_[c] + (int64_t(cur[c] - prev_[c]) * num) / int64_t(voices));
          };
          Emit(lerp(0), lerp(1));
        }
        prev_tick_ = cur_tick;
      }
      prev_[0] = cur[0];
      prev_[1] = cur[1];
      have_prev_ = true;
    }
  }
  // The card hands over a few frames at a time: the file gets them in large pieces.
  if (buffer_.size() >= 2 * kFlushFrames) Flush();
}

void WavWriter::Flush() {
  size_t n = buffer_.size() / 2;
  if (n && std::fwrite(buffer_.data(), 4, n, file_) != n) ok_ = false;
  frames_written_ += n;
  buffer_.clear();
}

void WavWriter::Finish() {
  if (!file_) return;
  EndSegment();
  Flush();
  if (std::fseek(file_, 0, SEEK_SET) != 0) ok_ = false;
  else WriteHeader(uint32_t(frames_written_ * 4));
  if (std::fflush(file_) != 0) ok_ = false;
  struct stat st;
  int fd = ::fileno(file_);
  off_t length = off_t(kHeaderBytes + frames_written_ * 4);
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, length) != 0) ok_ = false;
  if (std::fclose(file_) != 0) ok_ = false;
  file_ = nullptr;
}

}  // namespace host
