/*
 * Reads a library's directory into a linked list on the heap and looks up entries by name.
 * OpenLibrary leaves the file open, so a caller can seek to an offset that LibFindEntry returned,
 * until CloseLibrary frees the list and the buffer.
 */
#include "resource/resource_library.h"

#include <cstring>

#include "input/keyboard.h"
#include "platform/rtl/heap.h"
#include "util/errors.h"

namespace {

constexpr uint16_t VGAUnit = 253;
constexpr uint16_t NoEntriesError = 29;
constexpr int32_t HeaderSize = int32_t(sizeof(LibraryHeader));

}  // namespace

void OpenLibrary(LibraryFile& Lib, std::string_view Name) {
  BufOpen(Lib.File, Name);
  BufRead(Lib.File, &Lib.Header, sizeof(LibraryHeader));
  if (!LibReadDirectory(Lib)) RaiseError(VGAUnit, NoEntriesError);
}

bool LibReadDirectory(LibraryFile& Lib) {
  Lib.Directory = pc::kNull;
  // The directory must lie behind the 14-byte header and inside the file, so the loop below has at
  // least one byte to start on. On refusal the list is null, as LibFindEntry and CloseLibrary
  // expect of an empty one.
  if (Lib.Header.EntryCount <= 0 || Lib.Header.DirOffset < HeaderSize ||
      Lib.Header.DirOffset >= Lib.File.FileSize)
    return false;
  BufSeek(Lib.File, Lib.Header.DirOffset);
  // Entries are read up to the end of the file; EntryCount is not used as the loop's bound. A set
  // QuitFlag stops after the current entry, and the shorter list still counts as success.
  do {
    LibraryEntry entry;
    BufRead(Lib.File, &entry, sizeof(LibraryEntry));
    pc::FarPtr node = pc::GetMem(sizeof(LibraryNode));
    pc::At<LibraryNode>(node).Entry = entry;
    pc::At<LibraryNode>(node).Next = pc::kNull;
    if (Lib.Directory.IsNull()) {
      Lib.Directory = node;
    } else {
      // Appending at the tail keeps the file's order, so of two equal names the first in the file
      // is found.
      pc::FarPtr last = Lib.Directory;
      while (!pc::At<LibraryNode>(last).Next.IsNull()) last = pc::At<LibraryNode>(last).Next;
      pc::At<LibraryNode>(last).Next = node;
    }
  } while (!BufAtEnd(Lib.File) && QuitFlag == 0);
  return true;
}

bool LibFindEntry(pc::FarPtr Directory, std::string_view Name, int32_t& Offset, int32_t& Size) {
  for (pc::FarPtr node = Directory; !node.IsNull(); node = pc::At<LibraryNode>(node).Next) {
    const LibraryEntry& entry = pc::At<LibraryNode>(node).Entry;
    // A stored length above 12 matches nothing rather than reading past the name.
    if (entry.Name.len == Name.size() && Name.size() <= sizeof(entry.Name.chars) &&
        std::memcmp(entry.Name.chars, Name.data(), Name.size()) == 0) {
      Offset = entry.DataOffset;
      Size = entry.DataSize;
      return true;
    }
  }
  Offset = 0;
  Size = 0;
  return false;
}

void CloseLibrary(LibraryFile& Lib) {
  BufClose(Lib.File);
  while (!Lib.Directory.IsNull()) {
    pc::FarPtr first = Lib.Directory;
    // The link is taken out before its node is freed.
    Lib.Directory = pc::At<LibraryNode>(first).Next;
    pc::FreeMem(first, sizeof(LibraryNode));
  }
}
