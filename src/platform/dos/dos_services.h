// The run-time's DOS unit: parameters, environment, directories, searches, vectors and
// standard output, all through INT 21h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/memory.h"
#include "platform/rtl/pstring.h"

namespace pc {

// The command line as DOS passes it: ParamStr(0) is the program's own path.
uint16_t ParamCount();
std::string ParamStr(uint16_t i);

// The DOS environment's value for name, empty when it is not set.
std::string GetEnv(std::string_view name);
// The same through the segment the program was loaded at, as the run-time keeps it, with
// no DOS call: reading it takes no time on the PC.
std::string GetEnvOfPrefix(std::string_view name);
// Whether the environment holds name at all (an empty value counts).
bool HasEnv(std::string_view name);

// The current directory of drive (0 = current, 1 = A:, ...) as "C:\MUSIC".
std::string GetDir(uint8_t drive);
// Change directory (a path may name a drive). Returns the DOS error code, 0 on success.
uint16_t ChDir(std::string_view path);
// Select the current drive by letter. Returns the DOS error code (15 when there is none).
uint16_t SetDrive(char letter);

// Directory search, as the DTA holds it.
struct __attribute__((packed)) SearchRec {
  uint8_t reserved[21];
  uint8_t attr;
  uint32_t time;
  uint32_t size;
  char name[13];  // ASCIIZ
};
static_assert(sizeof(SearchRec) == 43);
constexpr uint8_t kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04, kAttrVolume = 0x08,
                  kAttrDirectory = 0x10, kAttrArchive = 0x20;
// Return the DOS error code: 0 when an entry was found, 18 when there are no more.
uint16_t FindFirst(std::string_view pattern, uint8_t attr, SearchRec& rec);
uint16_t FindNext(SearchRec& rec);

// DOS functions 35h and 25h.
FarPtr GetIntVec(uint8_t n);
void SetIntVec(uint8_t n, FarPtr handler);

// DOS standard output (handle 1), which goes through the BIOS teletype.
void WriteStdout(std::string_view text);

}  // namespace pc
