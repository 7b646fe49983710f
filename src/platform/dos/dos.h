// DOS on INT 21h, on the host's file system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/machine.h"

namespace pc {

// The INT 21h handler, the PSP with the command tail from settings.args, the environment
// block with the program's own path, and the drives: C: the host root, Q: the program's
// folder, the start directory the host working directory.
void InstallDos(const MachineSettings& settings);

// The program's own path, as DOS passes it.
constexpr std::string_view kProgramPath = "Q:\\QVMOD.EXE";

// After InstallDos: the DOS path of an existing host file or folder, and the host path of
// a DOS path; empty when there is none.
std::string HostPathToDos(const std::string& host_path);
std::string DosPathToHost(std::string_view dos_path);

// A host folder with more entries than a DOS directory holds: searches in it see the first
// kMaxDirEntries only.
constexpr size_t kMaxDirEntries = 65535;
struct CutFolder {
  std::string host_path;
  size_t left_out;  // entries past the first kMaxDirEntries
};
// The folders searched since InstallDos that were cut, each once.
std::vector<CutFolder> FoldersCutShort();

}  // namespace pc
