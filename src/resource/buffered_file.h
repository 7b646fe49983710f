// A read-only file read in pieces of any size through a 1024-byte buffer.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/memory.h"
#include "platform/rtl/files.h"

constexpr uint16_t BufSize = 1024;

struct BufferedFile {
  pc::FileRec File;
  pc::FarPtr Buffer;  // BufSize bytes on the conventional heap, from open to close
  uint16_t BufCount;
  uint16_t BufPos;
  int32_t FileSize;
  bool LastBuffer;  // the last refill got fewer than BufSize bytes
  int32_t Position;
  int32_t BufStart;
};

// An open failure ends the program with the DOS error code.
void BufOpen(BufferedFile& F, std::string_view Name);
// Reading past the end of the file ends the program with exit code 2.
void BufRead(BufferedFile& F, void* Dest, uint16_t Count);
void BufSeek(BufferedFile& F, int32_t Pos);
bool BufAtEnd(const BufferedFile& F);
void BufClose(BufferedFile& F);
