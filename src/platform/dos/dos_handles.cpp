#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/cost_table.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_functions.h"
#include "platform/dos/host_fs.h"

namespace pc::dos {

namespace {

constexpr int kHandleCount = 20;    // the process's handle table, as FILES=20 gives it
constexpr uint16_t kFirstFile = 5;  // 0..4 are the standard devices
constexpr uint8_t kWriteOnly = 1;

// DOS programs read in small pieces and seek back and forth: each handle keeps a window
// of the host file, read at 64 KB boundaries and twice that long, so that any read of up to
// 64 KB starting in its first half lies inside it.
constexpr uint32_t kWindowStep = 0x10000;
constexpr uint32_t kWindowBytes = 2 * kWindowStep;

struct OpenFile {
  bool used = false;
  int fd = -1;
  uint32_t pos = 0;
  uint8_t access = 0;
  bool window_read = false;
  uint32_t window_base = 0;
  std::vector<uint8_t> window;  // shorter than kWindowBytes where the file ends
};

OpenFile g_files[kHandleCount];

OpenFile* FileOf(uint16_t handle) {
  if (handle < kFirstFile || handle >= kHandleCount || !g_files[handle].used) return nullptr;
  return &g_files[handle];
}

// The DOS error for a host file that would not open: when the host has no descriptor left,
// DOS's own answer for a full handle table.
uint16_t DosError(hostfs::OpenFault fault) {
  switch (fault) {
    case hostfs::OpenFault::kMissing:
      return kFileNotFound;
    case hostfs::OpenFault::kTooManyOpen:
      return kTooManyOpenFiles;
    case hostfs::OpenFault::kDenied:
      break;
  }
  return kAccessDenied;
}

}  // namespace

std::string ReadAsciiz(FarPtr p, size_t max) {
  std::string s;
  uint32_t linear = p.Linear();
  for (size_t i = 0; i < max; ++i) {
    char c = char(*LinearPtr(linear + uint32_t(i)));
    if (c == 0) break;
    s += c;
  }
  return s;
}

void ResetHandles() {
  for (OpenFile& f : g_files) {
    if (f.used) hostfs::Close(f.fd);
    f = OpenFile{};
  }
}

void OpenHandle(Regs& r) {
  uint8_t access = r.al & 0x07;  // the sharing and inheritance bits do not matter here
  if (access > 2) return Fail(r, kInvalidAccessCode);
  uint16_t handle = kFirstFile;
  while (handle < kHandleCount && g_files[handle].used) ++handle;
  if (handle == kHandleCount) return Fail(r, kTooManyOpenFiles);
  Location loc;
  Found found;
  uint16_t err = Qualify(ReadAsciiz(FarPtr{r.dx, r.ds}), loc);
  if (err) return Fail(r, kPathNotFound);
  if ((err = Find(loc, found)) != 0) return Fail(r, err);
  if (found.entry.attr & 0x10) return Fail(r, kAccessDenied);
  if (access != kWriteOnly && !hostfs::MayRead(found.host_path)) return Fail(r, kAccessDenied);
  if (access != 0 && !hostfs::MayWrite(found.host_path)) return Fail(r, kAccessDenied);
  // Opened for reading only whatever the mode: nothing is ever written to a file.
  hostfs::OpenFault fault{};
  int fd = hostfs::OpenForReading(found.host_path, fault);
  if (fd < 0) return Fail(r, DosError(fault));
  g_files[handle] = OpenFile{true, fd, 0, access, false, 0, {}};
  r.ax = handle;
  Succeed(r);
}

void CloseHandle(Regs& r) {
  if (r.bx < kFirstFile) return Succeed(r);
  OpenFile* f = FileOf(r.bx);
  if (!f) return Fail(r, kInvalidHandle);
  hostfs::Close(f->fd);
  *f = OpenFile{};
  Succeed(r);
}

void ReadHandle(Regs& r) {
  if (r.bx < kFirstFile) {
    r.ax = 0;
    return Succeed(r);
  }
  OpenFile* f = FileOf(r.bx);
  if (!f) return Fail(r, kInvalidHandle);
  if (f->access == kWriteOnly) return Fail(r, kAccessDenied);
  long n = 0;
  if (r.cx) {
    uint32_t base = f->pos & ~(kWindowStep - 1);
    if (!f->window_read || f->window_base != base) {
      f->window.resize(kWindowBytes);
      long got = hostfs::ReadAt(f->fd, f->window.data(), kWindowBytes, base);
      if (got < 0) {
        f->window_read = false;
        return Fail(r, kReadFault);
      }
      f->window.resize(size_t(got));
      f->window_base = base;
      f->window_read = true;
    }
    size_t at = f->pos - base;
    n = long(std::min<size_t>(r.cx, f->window.size() > at ? f->window.size() - at : 0));
  }
  // Into memory as the 1 MB address space wraps.
  if (n > 0) {
    uint32_t dst = FarPtr{r.dx, r.ds}.Linear() & 0xFFFFF;
    size_t first = std::min<size_t>(size_t(n), 0x100000 - dst);
    const uint8_t* src = f->window.data() + (f->pos - f->window_base);
    std::memcpy(LinearPtr(dst), src, first);
    std::memcpy(LinearPtr(0), src + first, size_t(n) - first);
  }
  f->pos += uint32_t(n);
  r.ax = uint16_t(n);
  Succeed(r);
  // DOS moves the data with interrupts enabled, so the timer keeps its ticks.
  bool was_enabled = InterruptsEnabled();
  EnableInterrupts();
  Spend(cost::kDosByte * Time(n));
  if (!was_enabled) DisableInterrupts();
}

void WriteHandle(Regs& r) {
  if (r.bx == 1 || r.bx == 2) {
    uint32_t src = FarPtr{r.dx, r.ds}.Linear();
    uint16_t count = r.cx;
    for (uint16_t i = 0; i < count; ++i) {
      Regs video;
      video.ah = 0x0E;
      video.al = *LinearPtr(src + i);
      video.bl = 0x07;
      Intr(0x10, video);
    }
    r.ax = count;
    return Succeed(r);
  }
  if (r.bx < kFirstFile) {
    r.ax = r.cx;
    return Succeed(r);
  }
  if (!FileOf(r.bx)) return Fail(r, kInvalidHandle);
  Fail(r, kAccessDenied);  // the player writes nothing to disk
}

void SeekHandle(Regs& r) {
  if (r.bx < kFirstFile) {
    r.ax = r.dx = 0;
    return Succeed(r);
  }
  OpenFile* f = FileOf(r.bx);
  if (!f) return Fail(r, kInvalidHandle);
  uint32_t offset = uint32_t(r.cx) << 16 | r.dx;
  switch (r.al) {
    case 0:
      f->pos = offset;
      break;
    case 1:
      f->pos += offset;
      break;
    case 2: {
      uint32_t size = 0;
      if (!hostfs::SizeOf(f->fd, size)) return Fail(r, kReadFault);
      f->pos = size + offset;
      break;
    }
    default:
      return Fail(r, kInvalidFunction);
  }
  r.ax = uint16_t(f->pos);
  r.dx = uint16_t(f->pos >> 16);
  Succeed(r);
}

}  // namespace pc::dos
