/*
 * Gives libsndfile a plain POSIX descriptor through a table of static callbacks, each of which
 * gets the WholeWritesFile back as its user data. Open makes the descriptor they all use, so it
 * comes first and Close last. Write holds the policy: it retries until all is written, and on
 * failure decides what a short write leaves behind.
 */
#include "host/files/whole_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

WholeWritesFile::~WholeWritesFile() { Close(); }

bool WholeWritesFile::Open(const std::string& path, bool whole_writes) {
  whole_writes_ = whole_writes;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

bool WholeWritesFile::Close() {
  if (fd_ < 0) return true;
  const int closed = ::close(fd_);
  // Cleared even when close fails, so that the destructor does not close the same number again.
  fd_ = -1;
  return closed == 0;
}

SF_VIRTUAL_IO* WholeWritesFile::Io() {
  static SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  return &io;
}

sf_count_t WholeWritesFile::Length(void* self) {
  struct stat st {};
  return ::fstat(static_cast<WholeWritesFile*>(self)->fd_, &st) == 0 ? sf_count_t(st.st_size) : -1;
}

sf_count_t WholeWritesFile::Seek(sf_count_t offset, int whence, void* self) {
  return ::lseek(static_cast<WholeWritesFile*>(self)->fd_, off_t(offset), whence);
}

sf_count_t WholeWritesFile::Read(void* data, sf_count_t count, void* self) {
  const ssize_t n = ::read(static_cast<WholeWritesFile*>(self)->fd_, data, size_t(count));
  return n < 0 ? 0 : n;
}

sf_count_t WholeWritesFile::Write(const void* data, sf_count_t count, void* self) {
  auto* file = static_cast<WholeWritesFile*>(self);
  struct stat st {};
  const off_t start = ::lseek(file->fd_, 0, SEEK_CUR);
  // Only bytes added past the end can be cut off again; a write that starts inside the file has
  // replaced old ones.
  const bool appending = start >= 0 && ::fstat(file->fd_, &st) == 0 && start >= st.st_size;
  auto p = static_cast<const char*>(data);
  sf_count_t done = 0;
  int why = 0;
  while (done < count) {
    const ssize_t w = ::write(file->fd_, p + done, size_t(count - done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write of 0 bytes sets no errno, so a full disk is named as the reason.
      why = w == 0 ? ENOSPC : errno;
      break;
    }
    done += w;
  }
  if (done == count) return count;
  if (file->write_error_.empty()) file->write_error_ = std::strerror(why);
  if (!file->whole_writes_) return done;
  // Taken back: cutting what this write added past the end needs no space.
  if (appending) {
    // A write of 4096 bytes at 1000 that stops after 500 leaves the file 1000 bytes long again.
    [[maybe_unused]] int cut = ::ftruncate(file->fd_, start);
    ::lseek(file->fd_, start, SEEK_SET);
  }
  return 0;
}

sf_count_t WholeWritesFile::Tell(void* self) {
  return ::lseek(static_cast<WholeWritesFile*>(self)->fd_, 0, SEEK_CUR);
}

}  // namespace host
