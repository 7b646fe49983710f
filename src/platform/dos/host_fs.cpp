#include "platform/dos/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include "platform/dos/dos_names.h"
#include "platform/dos/unpacked_files.h"

namespace pc::hostfs {

namespace {

constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kDirectory = 0x10, kArchive = 0x20;

UnpackedSource* g_source = nullptr;

// Where a host path leads when archives are folders: to a host file or folder as it
// stands, or into what the host unpacks.
struct Place {
  enum Kind { kHost, kMissing, kArchive, kPacked, kMemberFile, kMemberFolder } kind = kHost;
  std::string archive;  // the regular host file that holds the rest
  std::string inner;    // the path below it
  std::shared_ptr<const Unpacked> unpacked;
  const Member* member = nullptr;
  time_t mtime = 0;  // the host file's
};

Place Locate(const std::string& host_path) {
  namespace fs = std::filesystem;
  Place p;
  if (!g_source) return p;
  fs::path path = fs::path(host_path).lexically_normal();
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path())
    path = path.parent_path();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || !(p.unpacked = g_source->Look(path.string()))) return p;
    p.kind = p.unpacked->folder ? Place::kArchive : Place::kPacked;
    p.archive = path.string();
    p.mtime = st.st_mtime;
    return p;
  }
  // Only a path that runs through a regular file can lead into an archive.
  if (errno != ENOTDIR) return p;
  for (fs::path up = path.parent_path(); up.has_relative_path(); up = up.parent_path()) {
    if (::stat(up.c_str(), &st) != 0) {
      if (errno == ENOTDIR) continue;
      return p;
    }
    std::shared_ptr<const Unpacked> unpacked =
        S_ISREG(st.st_mode) ? g_source->Look(up.string()) : nullptr;
    if (!unpacked || !unpacked->folder) return p;
    p.unpacked = unpacked;
    p.archive = up.string();
    p.inner = path.lexically_relative(up).generic_string();
    p.mtime = st.st_mtime;
    p.kind = Place::kMissing;
    for (const Member& m : unpacked->members) {
      if (m.path == p.inner) {
        p.kind = Place::kMemberFile;
        p.member = &m;
        return p;
      }
      if (m.path.size() > p.inner.size() && m.path.compare(0, p.inner.size(), p.inner) == 0 &&
          m.path[p.inner.size()] == '/') {
        p.kind = Place::kMemberFolder;
      }
    }
    if (p.kind == Place::kMissing) errno = ENOENT;
    return p;
  }
  return p;
}

bool InArchive(const Place& p) { return p.kind != Place::kHost; }

}  // namespace

void SetUnpackedSource(UnpackedSource* source) { g_source = source; }

uint32_t DosStamp(time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) return uint32_t(1 << 5 | 1) << 16;  // DOS dates begin in 1980
  uint32_t date =
      uint32_t(tm.tm_year - 80) << 9 | uint32_t(tm.tm_mon + 1) << 5 | uint32_t(tm.tm_mday);
  uint32_t time = uint32_t(tm.tm_hour) << 11 | uint32_t(tm.tm_min) << 5 | uint32_t(tm.tm_sec / 2);
  return date << 16 | time;
}

bool Exists(const std::string& host_path) {
  Place p = Locate(host_path);
  if (!InArchive(p)) {
    struct stat st {};
    return ::stat(host_path.c_str(), &st) == 0;
  }
  return p.kind != Place::kMissing;
}

// The effective user's rights, as the kernel checks them on open. Emscripten's file system
// knows one user and refuses the flag.
#ifdef __EMSCRIPTEN__
constexpr int kAsOpenWould = 0;
#else
constexpr int kAsOpenWould = AT_EACCESS;
#endif

std::string Join(const std::string& dir, const std::string& name) {
  return (std::filesystem::path(dir) / name).string();
}

bool MayRead(const std::string& host_path) {
  Place p = Locate(host_path);
  if (InArchive(p)) return p.kind != Place::kMissing;
  return faccessat(AT_FDCWD, host_path.c_str(), R_OK, kAsOpenWould) == 0;
}

bool MayWrite(const std::string& host_path) {
  if (InArchive(Locate(host_path))) return false;  // what the host unpacks is read-only
  struct stat st {};
  struct statvfs fs {};
  if (::stat(host_path.c_str(), &st) != 0) return false;
  // Without any write bit a file is read-only for everyone, root too, as DOS's attribute is.
  if ((st.st_mode & 0222) == 0) return false;
  if (statvfs(host_path.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY)) return false;
  return faccessat(AT_FDCWD, host_path.c_str(), W_OK, kAsOpenWould) == 0;
}

namespace {

bool StatUnpacked(const Place& p, Entry& out) {
  switch (p.kind) {
    case Place::kArchive:
    case Place::kMemberFolder:
      out.attr = kDirectory;
      out.stamp = DosStamp(p.mtime);
      break;
    case Place::kPacked:
      out.attr = kArchive | kReadOnly;
      out.size = p.unpacked->size;
      out.stamp = DosStamp(p.mtime);
      break;
    case Place::kMemberFile:
      out.attr = kArchive | kReadOnly;
      out.size = p.member->size;
      out.stamp = p.member->stamp;
      break;
    default:
      return false;
  }
  if (!out.host_name.empty() && out.host_name[0] == '.') out.attr |= kHidden;
  return true;
}

}  // namespace

bool Stat(const std::string& host_path, const std::string& dos_name, Entry& out) {
  out.dos_name = dos_name;
  out.host_name = std::filesystem::path(host_path).filename().string();
  out.attr = 0;
  out.size = 0;
  Place p = Locate(host_path);
  if (InArchive(p)) return StatUnpacked(p, out);
  struct stat st {};
  if (::stat(host_path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    out.attr = kDirectory;
  } else if (S_ISREG(st.st_mode)) {
    out.attr = kArchive;
    out.size = uint32_t(std::min<int64_t>(st.st_size, 0xFFFFFFFF));
    if (!MayWrite(host_path)) out.attr |= kReadOnly;
  } else {
    return false;  // devices, pipes and sockets are nothing DOS could open
  }
  if (!out.host_name.empty() && out.host_name[0] == '.') out.attr |= kHidden;
  out.stamp = DosStamp(st.st_mtime);
  return true;
}

namespace {

// A folder's names as last listed, with what tells whether it has changed since.
struct Listing {
  // Device and inode reveal another folder now standing at the same path. ctime moves even when
  // mtime is set back by hand.
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  std::vector<Entry> names;
};

bool Unchanged(const Listing& l, const struct stat& st) {
  return l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec &&
         l.mtime.tv_nsec == st.st_mtim.tv_nsec && l.ctime.tv_sec == st.st_ctim.tv_sec &&
         l.ctime.tv_nsec == st.st_ctim.tv_nsec;
}

// Each folder is listed and aliased once, however many lookups pass through it.
std::map<std::string, Listing>& Listings() {
  static std::map<std::string, Listing> listings;
  return listings;
}
constexpr size_t kMaxListings = 64;

bool ListAndAlias(const std::string& host_dir, std::vector<Entry>& out);
bool ListMembers(const Place& p, std::vector<Entry>& out);

}  // namespace

bool ListNames(const std::string& host_dir, std::vector<Entry>& out) {
  Place p = Locate(host_dir);
  if (p.kind == Place::kArchive || p.kind == Place::kMemberFolder) return ListMembers(p, out);
  if (InArchive(p)) {
    out.clear();
    return false;
  }
  struct stat st {};
  if (::stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    out.clear();
    return false;
  }
  auto& listings = Listings();
  auto it = listings.find(host_dir);
  if (it != listings.end() && Unchanged(it->second, st)) {
    out = it->second.names;
    return true;
  }
  if (!ListAndAlias(host_dir, out)) return false;
  if (listings.size() >= kMaxListings) listings.clear();
  listings[host_dir] = Listing{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, out};
  return true;
}

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Entries named from names (each entry's host name, or the name it is shown by), sorted by
// their DOS names.
void Alias(std::vector<Entry>& entries, const std::vector<std::string>& names) {
  std::vector<std::string> dos = dosname::Assign(names);
  for (size_t i = 0; i < entries.size(); ++i) entries[i].dos_name = dos[i];
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.dos_name < b.dos_name; });
}

// The files and folders one level below an archive's folder.
bool ListMembers(const Place& p, std::vector<Entry>& out) {
  const std::string prefix = p.kind == Place::kArchive ? "" : p.inner + "/";
  std::set<std::string> seen;
  std::vector<Entry> found;
  std::vector<std::string> names;
  for (const Member& m : p.unpacked->members) {
    if (m.path.compare(0, prefix.size(), prefix) != 0) continue;
    std::string name = m.path.substr(prefix.size());
    name = name.substr(0, name.find('/'));
    if (!seen.insert(name).second) continue;
    Entry e;
    e.host_name = name;
    found.push_back(e);
    names.push_back(name);
  }
  Alias(found, names);
  out = std::move(found);
  return true;
}

bool ListAndAlias(const std::string& host_dir, std::vector<Entry>& out) {
  out.clear();
  std::error_code ec;
  std::filesystem::directory_iterator it(host_dir, ec);
  if (ec) return false;
  std::vector<Entry> found;
  // The folder's own record of each entry's type: only links need a look at what they name.
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) && !it->is_directory(type_ec)) continue;
    Entry e;
    e.host_name = it->path().filename().string();
    found.push_back(std::move(e));
  }
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const Entry& e : found) {
    names.push_back(e.host_name);
    taken.insert(Lower(e.host_name));
  }
  // A compressed file is named for the file it holds, unless another entry has that name.
  for (size_t i = 0; g_source && i < found.size(); ++i) {
    const std::string shown = g_source->ShownName(found[i].host_name);
    if (!shown.empty() && taken.insert(Lower(shown)).second) names[i] = shown;
  }
  Alias(found, names);
  out = std::move(found);
  return true;
}

}  // namespace

namespace {

// Whether no other entry of the folder has the name but for case.
bool AloneButForCase(const std::string& host_dir, const std::string& host_name) {
  DIR* dir = ::opendir(host_dir.c_str());
  if (!dir) return false;
  const std::string lower = Lower(host_name);
  bool alone = true;
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name.size() == lower.size() && name != host_name && Lower(std::string(name)) == lower) {
      alone = false;
      break;
    }
  }
  if (errno != 0) alone = false;
  ::closedir(dir);
  return alone;
}

// What PlainNameIn found, by folder and name, kept as a listing is: a PC booted again and
// again looks its way up the same folders each time.
std::map<std::pair<std::string, std::string>, Listing>& PlainNames() {
  static std::map<std::pair<std::string, std::string>, Listing> found;
  return found;
}

}  // namespace

std::string PlainNameIn(const std::string& host_dir, const std::string& host_name) {
  std::string plain = dosname::Plain(host_name);
  if (plain.empty() || host_name.find('~') != std::string::npos) return {};
  if (g_source && !g_source->ShownName(host_name).empty()) return {};
  struct stat dir_st {};
  if (::stat(host_dir.c_str(), &dir_st) != 0 || !S_ISDIR(dir_st.st_mode)) return {};
  auto& known = PlainNames();
  const auto key = std::make_pair(host_dir, host_name);
  auto it = known.find(key);
  if (it != known.end() && Unchanged(it->second, dir_st)) return it->second.names[0].dos_name;
  // A path through an archive does not stat, so what is found here is the host's own.
  struct stat st {};
  const std::string path = Join(host_dir, host_name);
  const bool listed =
      ::stat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
  Entry found;
  found.host_name = host_name;
  if (listed && AloneButForCase(host_dir, host_name)) found.dos_name = plain;
  if (known.size() >= kMaxListings) known.clear();
  known[key] = Listing{dir_st.st_dev, dir_st.st_ino, dir_st.st_mtim, dir_st.st_ctim, {found}};
  return found.dos_name;
}

bool List(const std::string& host_dir, std::vector<Entry>& out) {
  std::vector<Entry> named;
  // On failure out keeps its earlier contents, whereas ListNames clears it.
  if (!ListNames(host_dir, named)) return false;
  out.clear();
  for (const Entry& n : named) {
    Entry e;
    // Sizes and attributes are read anew each time, since writing to a file does not alter its
    // folder's times and the cache would not notice. Entries that have vanished are left out.
    if (Stat(Join(host_dir, n.host_name), n.dos_name, e)) out.push_back(std::move(e));
  }
  return true;
}

namespace {

// The bytes the host unpacked, as a file of their own in memory.
int OpenUnpacked(const Place& p, OpenFault& fault) {
  const bool missing = p.kind == Place::kMissing;
  fault = missing ? OpenFault::kMissing : OpenFault::kDenied;
  std::vector<uint8_t> bytes;
  if (p.kind != Place::kMemberFile && p.kind != Place::kPacked) {
    errno = missing ? ENOENT : EISDIR;
    return -1;
  }
  if (!g_source->Unpack(p.archive, p.kind == Place::kMemberFile ? p.inner : "", bytes)) {
    errno = EIO;
    return -1;
  }
#ifdef __EMSCRIPTEN__
  // No memory files there: a file of the in-memory file system, gone once closed.
  char name[] = "/tmp/qvmod-unpacked-XXXXXX";
  int fd = mkstemp(name);
  if (fd >= 0) ::unlink(name);
#else
  int fd = memfd_create("qvmod-unpacked", MFD_CLOEXEC);
#endif
  if (fd < 0) return -1;
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      errno = EIO;
      return -1;
    }
    done += size_t(n);
  }
  return fd;
}

}  // namespace

int OpenForReading(const std::string& host_path, OpenFault& fault) {
  Place p = Locate(host_path);
  if (InArchive(p)) return OpenUnpacked(p, fault);
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) return fd;
  switch (errno) {
    case ENOENT:
      fault = OpenFault::kMissing;
      break;
    case EMFILE:  // this process's descriptors, or the whole system's
    case ENFILE:
      fault = OpenFault::kTooManyOpen;
      break;
    default:
      fault = OpenFault::kDenied;
      break;
  }
  return fd;
}

void Close(int fd) { ::close(fd); }

long ReadAt(int fd, void* into, size_t size, uint32_t offset) {
  // pread leaves the descriptor's own position alone, so callers keep their own. It returns fewer
  // bytes near the end of the file, 0 past it and -1 on failure.
  return long(::pread(fd, into, size, off_t(offset)));
}

bool SizeOf(int fd, uint32_t& size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  size = uint32_t(st.st_size);
  return true;
}

}  // namespace pc::hostfs
