/*
 * Tells what a host file holds once unpacked and delivers those bytes, choosing libarchive by the
 * file's name or libancient by its first bytes. Look examines a file and keeps the result, even a
 * failure, until the file changes. Unpack starts with Look and then unpacks afresh on each call,
 * as no content is kept. Problems become notes that wait for TakeNotes. The results and notes live
 * in one State for the whole process, not in the UnpackedFiles objects.
 */
#include "host/archives/unpacked_files.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "host/archives/ancient_library.h"
#include "host/archives/archive_reader.h"

namespace host {

namespace {

using pc::hostfs::Unpacked;

// How the Amiga packers' files begin.
constexpr std::string_view kPackedMagic[] = {"PP20", "XPKF", "ziRCONia"};

// What was found of one host file, and what tells whether it has changed since.
struct Known {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  bool packed = false;  // by an Amiga packer, else through libarchive
  // Null for an ordinary file as well as for one that failed; only the latter has a trouble.
  std::shared_ptr<const Unpacked> unpacked;
  std::string trouble;
};

struct State {
  std::map<std::string, Known> known;
  std::vector<std::string> notes;
  // Not emptied by TakeNotes, so a line is told once in the life of the process.
  std::set<std::string> said;
};

State& S() {
  static State s;
  return s;
}

void Note(const std::string& line) {
  if (S().said.insert(line).second) S().notes.push_back("qvmod: " + line);
}

bool ReadWhole(const std::string& path, uint64_t limit, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const auto size = uint64_t(in.tellg());
  // Checked before out is sized. A failed tellg gives -1, which as uint64_t is far above the limit
  // and is refused here too.
  if (size > limit) return false;
  in.seekg(0);
  out.resize(size);
  return bool(in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size)));
}

bool StartsPacked(const std::string& path) {
  char head[8] = {};
  std::ifstream in(path, std::ios::binary);
  // head just holds the longest mark, ziRCONia; a file under 8 bytes is not taken as packed.
  if (!in.read(head, sizeof head)) return false;
  for (std::string_view magic : kPackedMagic) {
    if (std::memcmp(head, magic.data(), magic.size()) == 0) return true;
  }
  return false;
}

bool UnpackPacked(const std::string& path, std::vector<uint8_t>& out, std::string& why) {
  const AncientLibrary* ancient = LoadAncient(why);
  if (!ancient) {
    why = "packed modules are unpacked with libancient, which cannot be loaded: " + why;
    return false;
  }
  std::vector<uint8_t> packed;
  if (!ReadWhole(path, kMaxMemberBytes, packed)) {
    why = "cannot be read";
    return false;
  }
  if (!AncientUnpack(*ancient, packed, kMaxMemberBytes, out, why)) return false;
  // The size tested before unpacking is the one the file states; this one is measured.
  if (out.size() > kMaxMemberBytes) {
    why = "larger than 64 MB unpacked";
    return false;
  }
  return true;
}

std::shared_ptr<const Unpacked> LookInArchive(const std::string& path, const std::string& name,
                                              std::string& trouble) {
  std::string why;
  const ArchiveLibrary* lib = LoadArchive(why);
  if (!lib) {
    trouble =
        "archives and compressed files are read with libarchive, which cannot be loaded: " + why;
    // With no file name in it, the same line for further archives is dropped by Note.
    Note(trouble);
    return nullptr;
  }
  ArchiveIndex index;
  std::vector<std::string> left_out;
  const bool read = ReadIndex(*lib, path, index, left_out, why);
  for (const std::string& line : left_out) Note(name + ": " + line);
  if (!read) {
    // ReadIndex gives exactly this text for a plain file that bears a compressed file's name. Such
    // a file is ordinary and no trouble, so the two strings must stay equal.
    if (why != "not compressed") Note(trouble = name + ": " + why);
    return nullptr;
  }
  auto unpacked = std::make_shared<Unpacked>();
  if (index.single) {
    unpacked->size = index.members[0].size;
  } else {
    unpacked->folder = true;
    unpacked->members = std::move(index.members);
  }
  return unpacked;
}

std::shared_ptr<const Unpacked> LookPacked(const std::string& path, const std::string& name,
                                           std::string& trouble) {
  std::vector<uint8_t> bytes;
  std::string why;
  // The whole file is unpacked just to learn its size; the bytes are dropped.
  if (!UnpackPacked(path, bytes, why)) {
    Note(trouble = name + ": " + why);
    return nullptr;
  }
  auto unpacked = std::make_shared<Unpacked>();
  unpacked->size = uint32_t(bytes.size());
  return unpacked;
}

}  // namespace

std::string UnpackedFiles::ShownName(const std::string& host_name) {
  // x.mod.gz shows as x.mod; a.zip comes back unchanged and so gets no other name.
  std::string inside = NameInside(host_name);
  if (inside == host_name || MayBeArchive(inside)) return {};  // a .tar.gz is a folder
  return inside;
}

std::shared_ptr<const Unpacked> UnpackedFiles::Look(const std::string& host_path) {
  struct stat st {};
  if (::stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  auto it = S().known.find(host_path);
  if (it != S().known.end()) {
    const Known& k = it->second;
    if (k.dev == st.st_dev && k.ino == st.st_ino && k.size == st.st_size &&
        k.mtime.tv_sec == st.st_mtim.tv_sec && k.mtime.tv_nsec == st.st_mtim.tv_nsec) {
      return k.unpacked;
    }
  }
  // These values were taken before the file is read, so a change made meanwhile can show as a
  // difference at the next Look.
  Known k{st.st_dev, st.st_ino, st.st_size, st.st_mtim, false, nullptr, ""};
  const std::string name = std::filesystem::path(host_path).filename().string();
  // The name decides first: a file called x.gz is not tested for the packers' marks.
  if (MayBeArchive(name)) {
    k.unpacked = LookInArchive(host_path, name, k.trouble);
  } else if (StartsPacked(host_path)) {
    k.packed = true;
    k.unpacked = LookPacked(host_path, name, k.trouble);
  }
  // Stored after a failure too, so a damaged archive is not read again at every Look.
  S().known[host_path] = k;
  return k.unpacked;
}

bool UnpackedFiles::Unpack(const std::string& host_path, const std::string& member,
                           std::vector<uint8_t>& out) {
  std::shared_ptr<const Unpacked> unpacked = Look(host_path);
  if (!unpacked) return false;
  std::string why;
  // Look has just made or confirmed this entry, so [] adds none.
  if (S().known[host_path].packed)
    return UnpackPacked(host_path, out, why) && out.size() == unpacked->size;
  const ArchiveLibrary* lib = LoadArchive(why);
  if (!lib) return false;
  if (!unpacked->folder) return ReadMember(*lib, host_path, "", unpacked->size, out);
  // Only a listed member is read, since ReadMember needs its size for the check.
  for (const pc::hostfs::Member& m : unpacked->members) {
    if (m.path == member) return ReadMember(*lib, host_path, member, m.size, out);
  }
  return false;
}

std::string UnpackedFiles::Trouble(const std::string& host_path) const {
  // Reports what the last Look found without looking itself; a path not yet seen gives an empty
  // string.
  auto it = S().known.find(host_path);
  return it == S().known.end() ? std::string() : it->second.trouble;
}

std::vector<std::string> UnpackedFiles::TakeNotes() {
  std::vector<std::string> notes;
  notes.swap(S().notes);
  return notes;
}

UnpackedFiles& InstalledUnpackedFiles() {
  static UnpackedFiles files;
  // A static's initialiser runs once, so the source is set on the first call only.
  static const bool installed = (pc::hostfs::SetUnpackedSource(&files), true);
  (void)installed;
  return files;
}

}  // namespace host
