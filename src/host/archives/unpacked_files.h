// What DOS sees of archives, compressed files and packed modules: the host's unpacked-file
// source, with what it has found of each file kept until the file changes.
#pragma once

#include <string>
#include <vector>

#include "platform/dos/unpacked_files.h"

namespace host {

// Unpacks through libarchive and libancient, each loaded when first needed.
class UnpackedFiles : public pc::hostfs::UnpackedSource {
 public:
  std::string ShownName(const std::string& host_name) override;
  std::shared_ptr<const pc::hostfs::Unpacked> Look(const std::string& host_path) override;
  bool Unpack(const std::string& host_path, const std::string& member,
              std::vector<uint8_t>& out) override;

  // Why the last look at a file that promised to unpack gave nothing; empty for a file that
  // unpacked and for an ordinary one.
  std::string Trouble(const std::string& host_path) const;

  // The lines for standard error since the last call: members left out, files that do not
  // unpack, a library that cannot be loaded. Each is said once.
  std::vector<std::string> TakeNotes();
};

// The one source of the process, installed as DOS's on the first call.
UnpackedFiles& InstalledUnpackedFiles();

}  // namespace host
