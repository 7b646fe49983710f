#include "host/files/wav_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// The header as it stands for data_bytes of samples; a stream's says its length is unknown.
void MakeHeader(uint8_t* h, uint64_t data_bytes, bool seekable) {
  uint32_t data = seekable ? uint32_t(std::min<uint64_t>(data_bytes, 0xFFFFFFFF - 36)) : 0xFFFFFFFF;
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, seekable ? 36 + data : 0xFFFFFFFF);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 2);
  Put32(h + 24, kWavRate);
  Put32(h + 28, kWavRate * 4);
  Put16(h + 32, 4);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data);
}

// How many of the n bytes reached the file: all, or fewer with errno saying why.
size_t WriteAll(int fd, const void* data, size_t n) {
  auto p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      break;
    }
    done += size_t(w);
  }
  return done;
}

// Safe in a signal handler.
bool PutHeader(int fd, uint64_t data_bytes) {
  uint8_t h[kHeaderBytes];
  MakeHeader(h, data_bytes, true);
  return ::pwrite(fd, h, sizeof h, 0) == ssize_t(sizeof h);
}

}  // namespace

WavWriter::~WavWriter() {
  if (fd_ >= 0) Finish();
}

bool WavWriter::Open(const std::string& path) {
  if (path == kStandardOutput) {
    fd_ = STDOUT_FILENO;
    own_fd_ = false;
  } else {
    // An existing file is written over, not emptied first: emptying it waits until the disk
    // has taken what an earlier run wrote, a long moment after a render of the same song.
    // Finish cuts it to what this run wrote.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    own_fd_ = true;
  }
  ok_ = fd_ >= 0;
  error_.clear();
  if (!ok_) error_ = std::strerror(errno);
  frames_written_ = 0;
  data_bytes_ = 0;
  voices_ = 0;
  have_prev_ = false;
  if (!ok_) return false;
  struct stat st {};
  seekable_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::lseek(fd_, 0, SEEK_SET) == 0;
  uint8_t h[kHeaderBytes];
  MakeHeader(h, 0, seekable_);
  if (WriteAll(fd_, h, sizeof h) != sizeof h) Fail();
  if (ok_ && seekable_) last_word_ = std::make_unique<LastWord>(&WavWriter::FinishHeader, this);
  return true;
}

void WavWriter::Fail() {
  if (ok_) error_ = std::strerror(errno);
  ok_ = false;
}

void WavWriter::WriteHeader() {
  if (!PutHeader(fd_, data_bytes_)) Fail();
}

// Not cut to length: the mixing thread may still be adding a piece, which the header leaves
// out. Whatever an older file left behind it lies past the data chunk's end.
void WavWriter::FinishHeader(void* self) {
  auto* w = static_cast<WavWriter*>(self);
  PutHeader(w->fd_, w->data_bytes_);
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
  if (fd_ < 0) return;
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

// After a failed write nothing more is written: the file keeps the whole frames that
// reached it, and the header says just those.
void WavWriter::Flush() {
  const size_t n = ok_ ? buffer_.size() / 2 : 0;
  const size_t done = n ? WriteAll(fd_, buffer_.data(), n * 4) : 0;
  buffer_.clear();
  if (n == 0) return;
  if (done < n * 4) Fail();
  frames_written_ += done / 4;
  data_bytes_ = frames_written_ * 4;
  // The file is a whole WAV at every moment, whatever ends the process.
  if (seekable_) WriteHeader();
}

void WavWriter::Finish() {
  if (fd_ < 0) return;
  EndSegment();
  Flush();
  last_word_.reset();
  // Cut to the frames written, the rest of an older file gone; never made longer.
  struct stat st {};
  const off_t end = off_t(kHeaderBytes + data_bytes_);
  if (seekable_ && ::fstat(fd_, &st) == 0 && st.st_size > end && ::ftruncate(fd_, end) != 0) Fail();
  if (own_fd_ && ::close(fd_) != 0) Fail();
  fd_ = -1;
}

}  // namespace host
