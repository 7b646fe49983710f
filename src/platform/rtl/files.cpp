/*
 * Gives the run-time's file calls by loading registers and raising INT 21h. Reset fills a FileRec
 * with the DOS handle, and the other calls need that record open. Apart from Reset, which returns
 * the DOS error, they pass failures to RunError with the caller's source location. The file
 * position is kept by DOS, not in the record.
 */
#include "platform/rtl/files.h"

#include <algorithm>
#include <cstring>

#include "platform/core/cpu.h"
#include "platform/dos/dos_buffers.h"
#include "platform/rtl/runtime.h"

namespace pc {

uint8_t FileMode = 2;

namespace rtl {

// The name is cut at 255 characters and ends in a zero byte, as DOS expects. The buffer is shared,
// so the next call overwrites it.
FarPtr PathArgument(std::string_view name) {
  size_t n = std::min<size_t>(name.size(), 255);
  std::memcpy(Ptr(kPathBuffer), name.data(), n);
  PokeB(kPathBuffer + uint32_t(n), 0);
  return kPathBuffer;
}

}  // namespace rtl

namespace {

constexpr uint16_t kFileNotOpen = 103;
constexpr uint16_t kDiskReadError = 100;

// A fresh record holds handle 0, which is standard input in DOS, so the open flag and not the
// handle tells whether a file is there.
void CheckOpen(const FileRec& f, std::source_location at) {
  if (!f.open) RunError(kFileNotOpen, at);
}

// INT 21h for a file; a DOS error is a run-time error with its code.
Regs Call(Regs r, std::source_location at) {
  Intr(0x21, r);
  if (r.Carry()) RunError(r.ax, at);
  return r;
}

// The offset goes in as CX:DX and the new position comes back as DX:AX: 12345h is sent as CX 1 and
// DX 2345h.
uint32_t SeekTo(FileRec& f, uint8_t mode, uint32_t offset, std::source_location at) {
  Regs r;
  r.ah = 0x42;
  r.al = mode;
  r.bx = f.handle;
  r.cx = uint16_t(offset >> 16);
  r.dx = uint16_t(offset);
  r = Call(r, at);
  return uint32_t(r.dx) << 16 | r.ax;
}

}  // namespace

uint16_t Reset(FileRec& f, std::string_view name) {
  FarPtr path = rtl::PathArgument(name);
  Regs r;
  r.ah = 0x3D;
  r.al = FileMode;
  r.ds = path.seg;
  r.dx = path.off;
  Intr(0x21, r);
  if (r.Carry()) return r.ax;
  f.handle = r.ax;
  f.open = true;
  return 0;
}

uint16_t BlockReadSome(FileRec& f, FarPtr dst, uint16_t count, std::source_location at) {
  CheckOpen(f, at);
  Regs r;
  r.ah = 0x3F;
  r.bx = f.handle;
  r.cx = count;
  r.ds = dst.seg;
  r.dx = dst.off;
  return Call(r, at).ax;
}

void BlockRead(FileRec& f, FarPtr dst, uint16_t count, std::source_location at) {
  if (BlockReadSome(f, dst, count, at) != count) RunError(kDiskReadError, at);
}

void Seek(FileRec& f, uint32_t position, std::source_location at) {
  CheckOpen(f, at);
  SeekTo(f, 0, position, at);
}

uint32_t FilePos(FileRec& f, std::source_location at) {
  CheckOpen(f, at);
  return SeekTo(f, 1, 0, at);
}

// The size is the position reached by seeking to the end, so the old position is saved first and
// restored afterwards.
uint32_t FileSize(FileRec& f, std::source_location at) {
  uint32_t pos = FilePos(f, at);
  uint32_t size = SeekTo(f, 2, 0, at);
  SeekTo(f, 0, pos, at);
  return size;
}

bool Eof(FileRec& f, std::source_location at) { return FilePos(f, at) >= FileSize(f, at); }

void Close(FileRec& f, std::source_location at) {
  CheckOpen(f, at);
  Regs r;
  r.ah = 0x3E;
  r.bx = f.handle;
  Call(r, at);
  f.open = false;
}

}  // namespace pc
