// Archives and compressed files read through libarchive, within limits that keep a hostile
// one harmless: a member is left out, with a note, past them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/archives/archive_library.h"
#include "platform/dos/unpacked_files.h"

namespace host {

constexpr uint64_t kMaxMemberBytes = 64u << 20;    // unpacked, of one member
constexpr uint64_t kMaxArchiveBytes = 512u << 20;  // unpacked, of all members together

// Whether a file's name says it may be an archive or a compressed file.
bool MayBeArchive(const std::string& file_name);
// The name of the file a compressed file holds: its own without the compression's extension.
std::string NameInside(const std::string& file_name);

struct ArchiveIndex {
  bool single = false;  // a compressed file: members holds the one file, with an empty path
  std::vector<pc::hostfs::Member> members;
};

// False, with the reason, when the file is no archive or compressed file that can be read;
// notes get a line for each member left out ("NAME: left out: WHY").
bool ReadIndex(const ArchiveLibrary& lib, const std::string& path, ArchiveIndex& index,
               std::vector<std::string>& notes, std::string& why);

// The bytes of the member at path (empty: the one a compressed file holds), which the index
// found size bytes long.
bool ReadMember(const ArchiveLibrary& lib, const std::string& path, const std::string& member,
                uint32_t size, std::vector<uint8_t>& out);

}  // namespace host
