// A file for libsndfile that keeps the system's reason for a failed write and, when asked,
// takes each write whole or not at all: a write that fails part way (a full disk) is taken
// back, so that a FLAC file ends with its last whole frame. A WAV keeps what fits, as its
// header counts the frames the file holds.
#pragma once

#include <sndfile.h>

#include <string>

namespace host {

class WholeWritesFile {
 public:
  WholeWritesFile() = default;
  WholeWritesFile(const WholeWritesFile&) = delete;
  ~WholeWritesFile();

  // Creates or empties the file; false with errno set when it cannot.
  bool Open(const std::string& path, bool whole_writes);
  bool Close();  // false with errno set when closing failed

  // For sf_open_virtual, with this as its user data.
  static SF_VIRTUAL_IO* Io();
  // The system's reason for the first write that failed; empty when none has.
  const std::string& WriteError() const { return write_error_; }

 private:
  static sf_count_t Length(void* self);
  static sf_count_t Seek(sf_count_t offset, int whence, void* self);
  static sf_count_t Read(void* data, sf_count_t count, void* self);
  static sf_count_t Write(const void* data, sf_count_t count, void* self);
  static sf_count_t Tell(void* self);

  int fd_ = -1;
  bool whole_writes_ = false;
  std::string write_error_;
};

}  // namespace host
