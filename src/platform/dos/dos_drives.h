// DOS's drives over host folders: C: the host root, Q: the program's folder, D: the start
// folder when its C: path is too deep for DOS. Current drive and directories are DOS's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/machine.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/host_fs.h"

namespace pc::dos {

constexpr int kDriveCount = 26;
constexpr size_t kMaxDirLength = 63;  // a current directory below "C:\", as DOS keeps it

struct Drive {
  bool present = false;
  std::string host_root;
  std::string cwd;  // DOS path below the root, e.g. "MUSIC\MODS"; empty at the root
};

// Drives and start directory from the settings.
void ResetDrives(const MachineSettings& settings);
Drive* DriveAt(int index);  // 0 = A:, null when absent
int CurrentDrive();
void SelectDrive(int index);

// A fully qualified DOS path: drive and upper-case components.
struct Location {
  int drive = 0;
  std::vector<std::string> parts;
};

// Resolves . and .. against the current drive and directory. Error 15 for a drive that is
// not there, 3 for a path above the root.
uint16_t Qualify(std::string_view path, Location& out);
std::string DirText(const Location& loc);  // "MUSIC\MODS", without drive and first backslash

struct Found {
  std::string host_path;
  hostfs::Entry entry;
};

// The host file or folder a location names: error 3 when a folder on the way is missing,
// 2 when the last part is, 5 when a folder on the way may not be searched.
uint16_t Find(const Location& loc, Found& out);

// The DOS path of an existing host file or folder, and the host path of a DOS path.
std::optional<std::string> HostToDos(const std::string& host_path);
std::optional<std::string> DosToHost(std::string_view dos_path);
// The DOS path of an existing host file or folder in a drive of its own whose root is the
// host folder it lies in, as SUBST would make it: nothing above that folder is looked at.
std::optional<std::string> HostToDosOnItsOwnDrive(const std::string& host_path);
// The DOS path of an existing host file or folder relative to the start directory, when it
// lies below it.
std::optional<std::string> HostToDosBelowStart(const std::string& host_path);

// The host folder of the start directory.
const std::string& StartFolder();

}  // namespace pc::dos
