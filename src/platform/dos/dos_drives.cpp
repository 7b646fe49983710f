/*
 * Keeps a table of drives, each rooted at a host folder, and translates paths both ways. From DOS,
 * Qualify works on the text alone and yields a drive and components, which Find then follows
 * through the host folders one at a time. From the host, the path is made relative to a drive's
 * root and each component is given its DOS name. All of it shares one state that ResetDrives
 * fills, so that call comes first. Translating a host path can also change the state, by
 * remembering an alias or adding a drive.
 */
#include "platform/dos/dos_drives.h"

#include <cerrno>
#include <filesystem>
#include <map>

#include "platform/dos/dos_names.h"

namespace pc::dos {

namespace {

namespace fs = std::filesystem;

constexpr int kDriveC = 2, kDriveD = 3, kDriveQ = 16;

struct DriveState {
  Drive drives[kDriveCount];
  int current = kDriveC;
  std::string start_folder;
  // Names given in folders that cannot be listed, by folder: DOS name to host name.
  std::map<std::string, std::map<std::string, std::string>> remembered;
};

// The state lives in one static object that ResetDrives assigns over, so a pointer from DriveAt
// keeps its address across a reset, though the contents change.
DriveState& D() {
  static DriveState d;
  return d;
}

// Makes a path absolute, folds dots by text and drops a trailing slash: "/a/b/../c/" becomes
// "/a/c". Roots and folders are later compared as text and used as map keys, so they need this one
// form.
fs::path Clean(const std::string& host_path) {
  std::error_code ec;
  fs::path p = fs::absolute(host_path, ec).lexically_normal();
  if (!p.has_filename() && p != p.root_path()) p = p.parent_path();
  return p;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// The DOS name of a host entry in its folder; empty when DOS cannot see it.
std::string DosNameIn(const std::string& dir, const std::string& host_name) {
  // Most folders on the way to the start folder are named so, and a large one (the system's
  // temporary folder) costs more to name whole than the rest of the start.
  if (std::string plain = hostfs::PlainNameIn(dir, host_name); !plain.empty()) return plain;
  std::vector<hostfs::Entry> entries;
  if (hostfs::ListNames(dir, entries)) {
    for (const auto& e : entries)
      if (e.host_name == host_name) return e.dos_name;
    return {};
  }
  hostfs::Entry e;
  if (!hostfs::Stat(hostfs::Join(dir, host_name), "", e)) return {};
  std::string alias = dosname::Alone(host_name);
  // LookUp needs this to get back from the alias to the host name, since the folder cannot be
  // listed to work it out again.
  D().remembered[dir][alias] = host_name;
  return alias;
}

// No error when found, file not found when there is no such entry, access denied when the
// folder may not be searched.
uint16_t LookUp(const std::string& dir, const std::string& dos_name, hostfs::Entry& out) {
  // Names alone are listed first, and only the entry that matches is examined in full.
  std::vector<hostfs::Entry> entries;
  if (hostfs::ListNames(dir, entries)) {
    for (const auto& e : entries) {
      if (e.dos_name == dos_name)
        return hostfs::Stat(hostfs::Join(dir, e.host_name), dos_name, out) ? kNoError
                                                                           : kFileNotFound;
    }
    return kFileNotFound;
  }
  // A folder we may pass through but not list: names we gave out, or the name as typed.
  std::vector<std::string> candidates;
  auto folder = D().remembered.find(dir);
  if (folder != D().remembered.end()) {
    auto it = folder->second.find(dos_name);
    if (it != folder->second.end()) candidates.push_back(it->second);
  }
  // Host names may be case-sensitive, so README.TXT is tried as it stands and then as readme.txt,
  // after any remembered name.
  candidates.push_back(dos_name);
  candidates.push_back(Lower(dos_name));
  bool denied = false;
  for (const auto& name : candidates) {
    if (hostfs::Stat(hostfs::Join(dir, name), dos_name, out)) return kNoError;
    // Must directly follow the failed Stat, before another call can change errno. One denial among
    // the candidates is enough to report access denied if none is found.
    denied |= errno == EACCES;
  }
  return denied ? kAccessDenied : kFileNotFound;
}

// The DOS components of a host path below a host folder; nothing when it lies elsewhere.
std::optional<std::vector<std::string>> PartsBelow(const std::string& root, const fs::path& p) {
  // Below "/home/u", "/home/u/x/y" gives "x/y", while "/home/v" gives "../v" and is refused. The
  // root itself gives ".", which ends as an empty list and not as a failure.
  fs::path rel = p.lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  std::vector<std::string> parts;
  std::string dir = root;
  for (const auto& comp : rel) {
    if (comp == ".") continue;
    std::string name = DosNameIn(dir, comp.string());
    if (name.empty()) return std::nullopt;
    parts.push_back(name);
    // The walk goes on by host name, as the next component has to be looked up in the real folder.
    dir = hostfs::Join(dir, comp.string());
  }
  return parts;
}

std::optional<std::vector<std::string>> PartsOn(int drive, const fs::path& p) {
  const Drive& d = D().drives[drive];
  if (!d.present) return std::nullopt;
  return PartsBelow(d.host_root, p);
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "\\") + p;
  return out;
}

}  // namespace

// Drive C: has to be set up before the start folder is looked for on it. Replacing the whole state
// also forgets remembered aliases and drives added by HostToDosOnItsOwnDrive.
void ResetDrives(const MachineSettings& settings) {
  D() = DriveState{};
  Drive& c = D().drives[kDriveC];
  c.present = true;
  c.host_root = Clean(settings.host_root.empty() ? "/" : settings.host_root).string();
  if (!settings.program_dir.empty()) {
    Drive& q = D().drives[kDriveQ];
    q.present = true;
    q.host_root = Clean(settings.program_dir).string();
  }
  std::error_code ec;
  fs::path start =
      Clean(settings.host_cwd.empty() ? fs::current_path(ec).string() : settings.host_cwd);
  D().start_folder = start.string();
  auto parts = PartsOn(kDriveC, start);
  std::string dir = parts ? JoinParts(*parts) : std::string();
  if (parts && dir.size() <= kMaxDirLength) {
    c.cwd = dir;
    D().current = kDriveC;
    return;
  }
  // Too deep for DOS, or outside drive C:: the start folder becomes the root of its own
  // drive, as SUBST would make it, so its files are still where the user started.
  Drive& sub = D().drives[kDriveD];
  sub.present = true;
  sub.host_root = start.string();
  D().current = kDriveD;
}

// Hands out the table's own entry, so a caller such as ChangeDirectory can write to it.
// Out-of-range numbers are expected: Qualify turns "1:" into -16 and relies on null here.
Drive* DriveAt(int index) {
  if (index < 0 || index >= kDriveCount || !D().drives[index].present) return nullptr;
  return &D().drives[index];
}

int CurrentDrive() { return D().current; }

void SelectDrive(int index) {
  if (DriveAt(index)) D().current = index;
}

const std::string& StartFolder() { return D().start_folder; }

// Checks that the drive is present but not that the path exists; that is left to Find.
uint16_t Qualify(std::string_view path, Location& out) {
  out = Location{};
  out.drive = D().current;
  if (path.size() >= 2 && path[1] == ':') {
    out.drive = Upper(std::string(1, path[0]))[0] - 'A';
    path.remove_prefix(2);
  }
  Drive* d = DriveAt(out.drive);
  if (!d) return kInvalidDrive;
  bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  // A relative path starts from the named drive's own directory, so "D:FILE" uses that of D: even
  // while C: is current.
  if (!absolute && !d->cwd.empty()) {
    std::string_view cwd = d->cwd;
    while (!cwd.empty()) {
      size_t sep = cwd.find('\\');
      out.parts.emplace_back(cwd.substr(0, sep));
      cwd = sep == std::string_view::npos ? std::string_view{} : cwd.substr(sep + 1);
    }
  }
  while (!path.empty()) {
    size_t sep = path.find_first_of("\\/");
    std::string_view comp = path.substr(0, sep);
    path = sep == std::string_view::npos ? std::string_view{} : path.substr(sep + 1);
    // Doubled and trailing separators give empty components, which count for nothing.
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (out.parts.empty()) return kPathNotFound;
      out.parts.pop_back();
      continue;
    }
    // Cut to 8.3 so that it can equal the names LookUp compares with: "longfilename.text" becomes
    // LONGFILE.TEX.
    out.parts.push_back(dosname::Normalize(comp));
  }
  return kNoError;
}

std::string DirText(const Location& loc) { return JoinParts(loc.parts); }

uint16_t Find(const Location& loc, Found& out) {
  Drive* d = DriveAt(loc.drive);
  if (!d) return kPathNotFound;
  out.host_path = d->host_root;
  // With no components the loop below does not run, and this entry, the drive's root folder, is
  // the answer.
  if (!hostfs::Stat(out.host_path, "", out.entry) || !(out.entry.attr & 0x10)) return kPathNotFound;
  for (size_t i = 0; i < loc.parts.size(); ++i) {
    bool last = i + 1 == loc.parts.size();
    // A missing name counts as file not found only in last place; earlier it becomes path not
    // found. Access denied is passed on from any place.
    if (uint16_t err = LookUp(out.host_path, loc.parts[i], out.entry))
      return last || err == kAccessDenied ? err : uint16_t(kPathNotFound);
    if (!last && !(out.entry.attr & 0x10)) return kPathNotFound;
    out.host_path = hostfs::Join(out.host_path, out.entry.host_name);
  }
  return kNoError;
}

std::optional<std::string> HostToDos(const std::string& host_path) {
  fs::path p = Clean(host_path);
  if (!hostfs::Exists(p.string())) return std::nullopt;
  for (int drive : {kDriveC, kDriveD, kDriveQ}) {
    auto parts = PartsOn(drive, p);
    if (!parts) continue;
    std::string path = JoinParts(*parts);
    // Length of the folder part with its last backslash: "MUSIC\MODS\A.MOD" has 16 characters,
    // less 5 for the name, so 11. That backslash is why the limit below is one more than
    // kMaxDirLength.
    size_t folder = parts->empty() ? 0 : path.size() - parts->back().size();
    if (folder <= kMaxDirLength + 1) return std::string(1, char('A' + drive)) + ":\\" + path;
    // The first drive that holds the path settles it; if it is too deep there, the remaining
    // drives are not tried.
    break;
  }
  // Too deep for DOS.
  return HostToDosOnItsOwnDrive(host_path);
}

std::optional<std::string> HostToDosOnItsOwnDrive(const std::string& host_path) {
  fs::path p = Clean(host_path);
  if (!hostfs::Exists(p.string()) || !p.has_parent_path() || p == p.root_path())
    return std::nullopt;
  std::string folder = p.parent_path().string();
  std::string name = DosNameIn(folder, p.filename().string());
  if (name.empty()) return std::nullopt;
  // The search for a letter begins at E: and stops at one that is free or already rooted at this
  // folder, so asking again for files of one folder need not use up letters.
  int drive = kDriveD + 1;
  while (drive < kDriveCount && D().drives[drive].present && D().drives[drive].host_root != folder)
    ++drive;
  if (drive == kDriveQ) ++drive;
  if (drive >= kDriveCount) return std::nullopt;
  D().drives[drive].present = true;
  D().drives[drive].host_root = folder;
  return std::string(1, char('A' + drive)) + ":\\" + name;
}

std::optional<std::string> HostToDosBelowStart(const std::string& host_path) {
  fs::path p = Clean(host_path);
  if (!hostfs::Exists(p.string())) return std::nullopt;
  // Measured from the start folder itself, not from a drive, so neither the depth limit nor a
  // later change of directory affects the result.
  auto parts = PartsBelow(D().start_folder, p);
  if (!parts) return std::nullopt;
  return parts->empty() ? std::string(".") : JoinParts(*parts);
}

std::optional<std::string> DosToHost(std::string_view dos_path) {
  Location loc;
  Found found;
  if (Qualify(dos_path, loc) != 0 || Find(loc, found) != 0) return std::nullopt;
  return found.host_path;
}

}  // namespace pc::dos
