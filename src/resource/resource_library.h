// The resource library: a header, the entries' data and a directory of named entries.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/memory.h"
#include "platform/rtl/pstring.h"
#include "resource/buffered_file.h"

struct __attribute__((packed)) LibraryHeader {
  uint8_t Reserved[6];
  int32_t EntryCount;
  int32_t DirOffset;
};
static_assert(sizeof(LibraryHeader) == 14);

struct __attribute__((packed)) LibraryEntry {
  int32_t DataOffset;
  int32_t DataSize;
  pc::PString<12> Name;
};
static_assert(sizeof(LibraryEntry) == 21);

// One directory entry on the conventional heap, in the file's order.
struct __attribute__((packed)) LibraryNode {
  LibraryEntry Entry;
  pc::FarPtr Next;
};
static_assert(sizeof(LibraryNode) == 25);

struct LibraryFile {
  BufferedFile File;
  LibraryHeader Header;
  pc::FarPtr Directory;  // first LibraryNode, null when empty
};

// A library without directory entries is error 29 of the graphics module.
void OpenLibrary(LibraryFile& Lib, std::string_view Name);
bool LibReadDirectory(LibraryFile& Lib);
// Names match exactly, case included; a miss gives Offset = Size = 0.
bool LibFindEntry(pc::FarPtr Directory, std::string_view Name, int32_t& Offset, int32_t& Size);
void CloseLibrary(LibraryFile& Lib);
