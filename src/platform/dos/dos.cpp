#include "platform/dos/dos.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_functions.h"
#include "platform/rtl/files.h"

namespace pc {

namespace {

constexpr FarPtr kDosEntry{0x0000, 0x0070};
constexpr uint32_t kEnvironmentSize = 0x1100;  // to the EMS driver's header
constexpr size_t kMaxTail = 126;

void Int21(Regs& r) {
  switch (r.ah) {
    case 0x0E:
      dos::SelectDisk(r);
      break;
    case 0x19:
      dos::CurrentDisk(r);
      break;
    case 0x1A:
      dos::SetDta(r);
      break;
    case 0x25:
      SetVector(r.al, FarPtr{r.dx, r.ds});
      break;
    case 0x2F:
      dos::GetDta(r);
      break;
    case 0x30:
      r.al = 6;
      r.ah = 22;
      r.bh = 0xFF;
      r.bl = 0;
      r.cx = 0;
      break;
    case 0x35: {
      FarPtr v = GetVector(r.al);
      r.es = v.seg;
      r.bx = v.off;
      break;
    }
    case 0x3B:
      dos::ChangeDirectory(r);
      break;
    case 0x3D:
      dos::OpenHandle(r);
      break;
    case 0x3E:
      dos::CloseHandle(r);
      break;
    case 0x3F:
      dos::ReadHandle(r);
      break;
    case 0x40:
      dos::WriteHandle(r);
      break;
    case 0x42:
      dos::SeekHandle(r);
      break;
    case 0x47:
      dos::GetCurrentDirectory(r);
      break;
    case 0x4E:
      dos::FindFirstEntry(r);
      break;
    case 0x4F:
      dos::FindNextEntry(r);
      break;
    case 0x62:
      r.bx = kPspSeg;
      break;
    default:
      dos::Fail(r, dos::kInvalidFunction);
      break;
  }
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::optional<std::string> DosPathOf(const std::string& host) {
  if (auto below = dos::HostToDosBelowStart(host)) {
    // Its folder, below the start directory, as DOS would have to keep it.
    size_t name = below->rfind('\\');
    size_t folder =
        dos::DriveAt(dos::CurrentDrive())->cwd.size() + (name == std::string::npos ? 0 : name + 1);
    if (folder <= dos::kMaxDirLength) return below;
  }
  // Elsewhere the folders above it are none of DOS's business, however big or deep.
  return dos::HostToDosOnItsOwnDrive(host);
}

// A parameter that names an existing host file or folder becomes its DOS path: relative
// when it lies below the start directory (short enough for the command tail), else absolute.
std::string DosParameter(const std::string& typed) {
  std::filesystem::path p(typed);
  std::string host = p.is_absolute() ? typed : hostfs::Join(dos::StartFolder(), typed);
  if (auto dos_path = DosPathOf(host)) return *dos_path;
  // A missing file in a folder that exists: the folder's DOS path, so DOS misses the file
  // (error 2), not a path it cannot read (error 3).
  std::filesystem::path missing(host);
  if (missing.has_filename() && missing.has_parent_path()) {
    if (auto folder = DosPathOf(missing.parent_path().string())) {
      const std::string name = missing.filename().string();
      return *folder == "." ? name : *folder + "\\" + name;
    }
  }
  return typed;
}

void BuildPsp(const MachineSettings& s) {
  uint8_t* psp = Ptr(FarPtr{0, kPspSeg});
  std::memset(psp, 0, 0x100);
  psp[0] = 0xCD;
  psp[1] = 0x20;
  PokeW(FarPtr{0x02, kPspSeg}, kVgaGraphicsSeg);
  PokeW(FarPtr{0x2C, kPspSeg}, kEnvironmentSeg);
  std::string tail;
  for (const std::string& arg : s.args) tail += " " + DosParameter(arg);
  if (tail.size() > kMaxTail) tail.resize(kMaxTail);
  psp[0x80] = uint8_t(tail.size());
  std::memcpy(psp + 0x81, tail.data(), tail.size());
  psp[0x81 + tail.size()] = 0x0D;
}

// The variables as SET keeps them (upper-case names), ULTRASND first so that a large host
// environment never crowds it out; a card's installer adds it when the host has none.
void BuildEnvironment(const MachineSettings& s) {
  std::vector<std::pair<std::string, std::string>> vars;
  auto has = [&](const std::string& name) {
    for (const auto& v : vars)
      if (v.first == name) return true;
    return false;
  };
  for (const auto& [name, value] : s.environment) {
    std::string upper = Upper(name);
    if (upper.empty() || has(upper)) continue;
    if (upper == "ULTRASND") {
      vars.insert(vars.begin(), {upper, value});
    } else {
      vars.emplace_back(upper, value);
    }
  }
  if (s.gf1 && !has("ULTRASND")) {
    char value[32];
    std::snprintf(value, sizeof value, "%X,1,1,%u,7", s.gf1_port, unsigned(s.gf1_irq));
    vars.insert(vars.begin(), {"ULTRASND", value});
  }
  uint8_t* env = Ptr(FarPtr{0, kEnvironmentSeg});
  std::memset(env, 0, kEnvironmentSize);
  const size_t room = kEnvironmentSize - 1 - 2 - (kProgramPath.size() + 1);
  size_t at = 0;
  for (const auto& [name, value] : vars) {
    std::string entry = name + "=" + value;
    if (std::strlen(entry.c_str()) != entry.size() || at + entry.size() + 1 > room) continue;
    std::memcpy(env + at, entry.data(), entry.size() + 1);
    at += entry.size() + 1;
  }
  env[at++] = 0;
  env[at++] = 1;  // one string follows: the program's path
  env[at++] = 0;
  std::memcpy(env + at, kProgramPath.data(), kProgramPath.size());
}

}  // namespace

void InstallDos(const MachineSettings& settings) {
  FileMode = 2;
  dos::ResetHandles();
  dos::ResetSearches();
  dos::ResetDrives(settings);
  BuildPsp(settings);
  BuildEnvironment(settings);
  PlaceCode(kDosEntry, Int21);
  SetVector(0x21, kDosEntry);
}

std::string HostPathToDos(const std::string& host_path) {
  return dos::HostToDos(host_path).value_or("");
}

std::string DosPathToHost(std::string_view dos_path) {
  return dos::DosToHost(dos_path).value_or("");
}

}  // namespace pc
