// File I/O of the language run-time, over DOS INT 21h. Names are DOS names.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

#include "platform/core/memory.h"

namespace pc {

// An untyped file of 1-byte records.
struct FileRec {
  uint16_t handle = 0;
  bool open = false;
};

// The access mode of the next Reset: 0 read only, 1 write only, 2 read and write.
extern uint8_t FileMode;

// Opens an existing file in FileMode. Returns the DOS error code (0 when opened); it
// never ends the program, so the caller decides what a failure means.
uint16_t Reset(FileRec& f, std::string_view name);

// Reads count bytes to dst. A read that cannot deliver them all is I/O error 100
// ("Disk read error"), a DOS error is a run-time error with its code.
void BlockRead(FileRec& f, FarPtr dst, uint16_t count,
               std::source_location at = std::source_location::current());
// Reads up to count bytes and returns how many came; a DOS error is a run-time error.
uint16_t BlockReadSome(FileRec& f, FarPtr dst, uint16_t count,
                       std::source_location at = std::source_location::current());
void Seek(FileRec& f, uint32_t position, std::source_location at = std::source_location::current());
uint32_t FileSize(FileRec& f, std::source_location at = std::source_location::current());
uint32_t FilePos(FileRec& f, std::source_location at = std::source_location::current());
bool Eof(FileRec& f, std::source_location at = std::source_location::current());
void Close(FileRec& f, std::source_location at = std::source_location::current());

}  // namespace pc
