/*
 * Serves reads and seeks from a window of the file held in memory. Between calls Position equals
 * BufStart + BufPos, and the file's own pointer stands at the window's end, so a sequential refill
 * needs no seek. BufOpen must come first, and BufClose gives the buffer back.
 */
#include "resource/buffered_file.h"

#include <cstring>

#include "platform/dos/dos_services.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"

namespace {

void BufFill(BufferedFile& F) {
  F.BufStart = F.Position;
  F.BufCount = pc::BlockReadSome(F.File, F.Buffer, BufSize);
  F.LastBuffer = F.BufCount < BufSize;
  F.BufPos = 0;
}

[[noreturn]] void ReadPastEnd() {
  pc::WriteStdout("Attempt to read past end of file.\r\n");
  pc::Halt(2);
}

}  // namespace

void BufOpen(BufferedFile& F, std::string_view Name) {
  pc::FileMode = 0;
  uint16_t result = pc::Reset(F.File, Name);
  if (result != 0) pc::Halt(result);
  F.FileSize = int32_t(pc::FileSize(F.File));
  F.Buffer = pc::GetMem(BufSize);
  F.Position = 0;
  F.BufPos = 0;
  F.BufCount = 0;
  F.LastBuffer = false;
  BufFill(F);
}

void BufRead(BufferedFile& F, void* Dest, uint16_t Count) {
  auto* dest = static_cast<uint8_t*>(Dest);
  while (Count > 0) {
    // A request that exactly empties the window takes the other branch and refills early. With
    // BufPos 1000 of 1024 and Count 100, 24 bytes are copied, the window is refilled and 76
    // follow.
    if (F.BufPos + Count < F.BufCount) {
      std::memcpy(dest, pc::Ptr(F.Buffer) + F.BufPos, Count);
      F.BufPos += Count;
      F.Position += Count;
      Count = 0;
    } else {
      uint16_t n = F.BufCount - F.BufPos;
      std::memcpy(dest, pc::Ptr(F.Buffer) + F.BufPos, n);
      F.Position += n;
      dest += n;
      F.BufPos = F.BufCount;
      Count -= n;
      if (!F.LastBuffer) {
        BufFill(F);
      } else if (Count > 0) {
        ReadPastEnd();
      }
    }
  }
}

void BufSeek(BufferedFile& F, int32_t Pos) {
  F.Position = Pos;
  // Inside the window only BufPos moves; the window's end is exclusive.
  if (F.BufStart <= Pos && Pos < F.BufStart + F.BufCount) {
    F.BufPos = uint16_t(Pos - F.BufStart);
  } else {
    pc::Seek(F.File, uint32_t(Pos));
    BufFill(F);
  }
}

bool BufAtEnd(const BufferedFile& F) { return F.Position >= F.FileSize; }

void BufClose(BufferedFile& F) {
  pc::FreeMem(F.Buffer, BufSize);
  pc::Close(F.File);
}
