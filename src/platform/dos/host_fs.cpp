#include "platform/dos/host_fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>

#include "platform/dos/dos_names.h"

namespace pc::hostfs {

namespace {

constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kDirectory = 0x10, kArchive = 0x20;

uint32_t DosStamp(time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) return uint32_t(1 << 5 | 1) << 16;  // DOS dates begin in 1980
  uint32_t date = uint32_t(tm.tm_year - 80) << 9 | uint32_t(tm.tm_mon + 1) << 5 | uint32_t(tm.tm_mday);
  uint32_t time = uint32_t(tm.tm_hour) << 11 | uint32_t(tm.tm_min) << 5 | uint32_t(tm.tm_sec / 2);
  return date << 16 | time;
}

}  // namespace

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
  return faccessat(AT_FDCWD, host_path.c_str(), R_OK, kAsOpenWould) == 0;
}

bool MayWrite(const std::string& host_path) {
  struct stat st {};
  struct statvfs fs {};
  if (::stat(host_path.c_str(), &st) != 0) return false;
  // Without any write bit a file is read-only for everyone, root too, as DOS's attribute is.
  if ((st.st_mode & 0222) == 0) return false;
  if (statvfs(host_path.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY)) return false;
  return faccessat(AT_FDCWD, host_path.c_str(), W_OK, kAsOpenWould) == 0;
}

bool Stat(const std::string& host_path, const std::string& dos_name, Entry& out) {
  struct stat st {};
  if (::stat(host_path.c_str(), &st) != 0) return false;
  out.dos_name = dos_name;
  out.host_name = std::filesystem::path(host_path).filename().string();
  out.attr = 0;
  out.size = 0;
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

}  // namespace

bool ListNames(const std::string& host_dir, std::vector<Entry>& out) {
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
  for (const Entry& e : found) names.push_back(e.host_name);
  std::vector<std::string> dos = dosname::Assign(names);
  for (size_t i = 0; i < found.size(); ++i) found[i].dos_name = dos[i];
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.dos_name < b.dos_name; });
  out = std::move(found);
  return true;
}

}  // namespace

bool List(const std::string& host_dir, std::vector<Entry>& out) {
  std::vector<Entry> named;
  if (!ListNames(host_dir, named)) return false;
  out.clear();
  for (const Entry& n : named) {
    Entry e;
    if (Stat(Join(host_dir, n.host_name), n.dos_name, e)) out.push_back(std::move(e));
  }
  return true;
}

int OpenForReading(const std::string& host_path, bool& missing) {
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  missing = fd < 0 && errno == ENOENT;
  return fd;
}

void Close(int fd) { ::close(fd); }

long ReadAt(int fd, void* into, size_t size, uint32_t offset) {
  return long(::pread(fd, into, size, off_t(offset)));
}

bool SizeOf(int fd, uint32_t& size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  size = uint32_t(st.st_size);
  return true;
}

}  // namespace pc::hostfs
