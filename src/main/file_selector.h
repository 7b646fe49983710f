// The file selector: a boxed list of the current directory's subdirectories and *.MOD
// files, the about text and the free memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/memory.h"
#include "platform/rtl/pstring.h"

struct __attribute__((packed)) FileEntry {
  pc::PString<12> Name;
  uint8_t Attr;  // DOS attribute; 10h marks a directory
  uint32_t Size;
};
static_assert(sizeof(FileEntry) == 18);
static_assert(offsetof(FileEntry, Attr) == 13);

constexpr int16_t MaxFiles = 1024;
constexpr int16_t ListRows = 22;

// 1024 entries on the heap while the selector runs, numbered from 1; null otherwise.
extern pc::FarPtr FileList;
extern int16_t FileCount;
extern int16_t FileTop;
extern int16_t FileBottom;
extern int16_t FileCursor;

void FileSelectorStart();  // program-start values
// The chosen file's name, or the empty string when the user left.
void FileSelector(pc::PString<255>& FileName);
void ScanDirectory(std::string_view Mask);
void DrawSelectorFrame(int16_t X, int16_t Y);
void DrawFileList(int16_t X, int16_t Y);
std::string PadRight(std::string_view S, uint8_t N);
