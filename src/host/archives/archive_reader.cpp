/*
 * Lists the files in an archive, or the one file in a compressed stream, and later reads one of
 * them back by its path. ReadIndex unpacks the candidates without keeping their bytes, to learn
 * the true sizes and find damage, and notes what it leaves out. ReadMember opens the archive again
 * and walks to the wanted path, with the size from the index as an exact check. Both put paths
 * through CleanPath, so the listing and the lookup must keep the same rules.
 */
#include "host/archives/archive_reader.h"

#include <algorithm>
#include <set>

#include "host/base/name_text.h"
#include "platform/dos/host_fs.h"

namespace host {

namespace {

// Archives, and streams that hold one file, as their names end.
const struct {
  // In lower case, as names are lowered before they are compared.
  const char* extension;
  bool stream;
} kKinds[] = {
    {".zip", false}, {".tar", false},  {".tgz", false}, {".tbz", false}, {".tbz2", false},
    {".txz", false}, {".tzst", false}, {".7z", false},  {".lha", false}, {".lzh", false},
    {".rar", false}, {".gz", true},    {".bz2", true},  {".xz", true},   {".zst", true},
    {".lz", true},   {".lzma", true},  {".z", true},
};

// The member's path below the archive, '/' between its folders; false when it leads out.
bool CleanPath(const std::string& raw, std::string& clean) {
  clean.clear();
  if (raw.empty() || raw[0] == '/') return false;
  size_t at = 0;
  bool first = true;
  while (at <= raw.size()) {
    size_t end = raw.find('/', at);
    if (end == std::string::npos) end = raw.size();
    std::string part = raw.substr(at, end - at);
    at = end + 1;
    // An empty part or a dot adds nothing: ./a//b.mod becomes a/b.mod.
    if (part.empty() || part == ".") continue;
    // A .. is refused even in a/../b, which would stay inside; so is a drive such as c: at the
    // front.
    if (part == ".." || (first && part.size() == 2 && part[1] == ':')) return false;
    first = false;
    clean += (clean.empty() ? "" : "/") + part;
  }
  return !clean.empty();
}

// Owns one libarchive handle for one pass over the file. Copying is barred because the destructor
// frees the handle, and lib must outlive the object.
class Reader {
 public:
  Reader(const ArchiveLibrary& lib, const std::string& path)
      : lib_(lib), a_(lib.archive_read_new()) {
    if (!a_) return;
    lib_.archive_read_support_filter_all(a_);
    lib_.archive_read_support_format_all(a_);
    // Raw is not part of format_all; with it a compressed file that is no archive opens as a
    // single entry.
    lib_.archive_read_support_format_raw(a_);
    opened_ = lib_.archive_read_open_filename(a_, path.c_str(), 1 << 16) == ARCHIVE_OK;
  }
  ~Reader() {
    if (a_) lib_.archive_read_free(a_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool Opened() const { return opened_; }
  archive* Get() const { return a_; }
  std::string Error() const {
    const char* e = a_ ? lib_.archive_error_string(a_) : nullptr;
    return e ? e : "cannot be read";
  }

  // The entry's data, into out when it is given, as far as limit and one byte more; the
  // count, or -1 when it cannot be read.
  int64_t Data(std::vector<uint8_t>* out, uint64_t limit) {
    uint8_t buf[1 << 16];
    uint64_t total = 0;
    for (;;) {
      la_ssize_t n = lib_.archive_read_data(a_, buf, sizeof buf);
      if (n < 0) return -1;
      if (n == 0) return int64_t(total);
      // total is at most limit here, so the subtraction cannot wrap. With limit 10, total 8 and n
      // 5, three bytes are added and 13 is returned: the count may exceed what out holds.
      if (out)
        out->insert(out->end(), buf, buf + std::min<uint64_t>(uint64_t(n), limit + 1 - total));
      total += uint64_t(n);
      if (total > limit) return int64_t(total);
    }
  }

 private:
  const ArchiveLibrary& lib_;
  archive* a_;
  bool opened_ = false;
};

std::string Megabytes(uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

}  // namespace

bool MayBeArchive(const std::string& file_name) {
  const std::string name = Lower(file_name);
  for (const auto& k : kKinds)
    if (EndsWith(name, k.extension)) return true;
  return false;
}

std::string NameInside(const std::string& file_name) {
  const std::string name = Lower(file_name);
  for (const auto& k : kKinds) {
    const std::string ext = k.extension;
    // The cut is made in the name as given, so Song.MOD.GZ becomes Song.MOD with its case kept.
    if (k.stream && EndsWith(name, ext)) return file_name.substr(0, file_name.size() - ext.size());
  }
  return file_name;
}

bool ReadIndex(const ArchiveLibrary& lib, const std::string& path, ArchiveIndex& index,
               std::vector<std::string>& notes, std::string& why) {
  index = ArchiveIndex{};
  Reader reader(lib, path);
  if (!reader.Opened()) {
    why = "does not open (" + reader.Error() + ")";
    return false;
  }
  uint64_t total = 0;
  std::set<std::string> seen;
  bool member_damaged = false;  // the last member read; what stops the archive then is told
  for (bool first = true;; first = false) {
    archive_entry* e = nullptr;
    int r = lib.archive_read_next_header(reader.Get(), &e);
    if (r == ARCHIVE_EOF) break;
    // Warnings pass, as ARCHIVE_WARN itself is not below the bound. A worse result fails the whole
    // file only at the first header; later, the members already listed are kept.
    if (r < ARCHIVE_WARN) {
      if (first) {
        why = "does not open (" + reader.Error() + ")";
        return false;
      }
      if (!member_damaged)
        notes.push_back("damaged (" + reader.Error() + "): what follows is left out");
      break;
    }
    member_damaged = false;
    if (first && lib.archive_format(reader.Get()) == ARCHIVE_FORMAT_RAW) {
      // One stream without a filter is the file itself, nothing unpacked.
      if (lib.archive_filter_count(reader.Get()) <= 1) {
        why = "not compressed";
        return false;
      }
      // Unpacked to nowhere, only to measure it and find damage.
      int64_t n = reader.Data(nullptr, kMaxMemberBytes);
      if (n < 0) {
        why = "damaged (" + reader.Error() + ")";
        return false;
      }
      if (uint64_t(n) > kMaxMemberBytes) {
        why = "larger than " + Megabytes(kMaxMemberBytes) + " unpacked";
        return false;
      }
      index.single = true;
      index.members.push_back({"", uint32_t(n), pc::hostfs::DosStamp(lib.archive_entry_mtime(e))});
      return true;
    }
    const char* raw = lib.archive_entry_pathname(e);
    const std::string name = raw ? raw : "?";
    auto leave_out = [&](const std::string& reason) {
      notes.push_back(name + ": left out: " + reason);
    };
    const auto type = lib.archive_entry_filetype(e);
    // Folders need no entry or note: the members' paths carry them.
    if (type == AE_IFDIR) continue;
    if (type == AE_IFLNK || lib.archive_entry_hardlink(e)) {
      leave_out("a link");
      continue;
    }
    // The tests that need only the header come first, because Data has to unpack the member. A
    // size in the header just spares that work; otherwise the count from Data decides.
    std::string clean;
    if (type != AE_IFREG) {
      leave_out("not a file");
    } else if (!CleanPath(name, clean)) {
      leave_out("its path leads out of the archive");
    } else if (lib.archive_entry_is_encrypted(e)) {
      leave_out("encrypted");
    } else if (lib.archive_entry_size_is_set(e) &&
               uint64_t(lib.archive_entry_size(e)) > kMaxMemberBytes) {
      leave_out("larger than " + Megabytes(kMaxMemberBytes) + " unpacked");
    } else if (int64_t n = reader.Data(nullptr, kMaxMemberBytes); n < 0) {
      leave_out("damaged (" + reader.Error() + ")");
      // If the next header then fails, that is put down to this member and gets no second note.
      member_damaged = true;
    } else if (uint64_t(n) > kMaxMemberBytes) {
      leave_out("larger than " + Megabytes(kMaxMemberBytes) + " unpacked");
    } else if (total + uint64_t(n) > kMaxArchiveBytes) {
      // Eight members of 64 MB come to exactly 512 MB and are kept; one more byte ends the
      // listing.
      leave_out("the archive unpacks to more than " + Megabytes(kMaxArchiveBytes) +
                ", so does all after it");
      break;
    } else if (!seen.insert(clean).second) {
      // Paths are compared after CleanPath, so ./a.mod and a.mod are one name and the one already
      // listed stays.
      leave_out("a second member of that name");
    } else {
      total += uint64_t(n);
      index.members.push_back(
          {clean, uint32_t(n), pc::hostfs::DosStamp(lib.archive_entry_mtime(e))});
    }
  }
  return true;
}

bool ReadMember(const ArchiveLibrary& lib, const std::string& path, const std::string& member,
                uint32_t size, std::vector<uint8_t>& out) {
  out.clear();
  Reader reader(lib, path);
  if (!reader.Opened()) return false;
  // The walk starts at the first entry on each call, so reading many members goes over the archive
  // as many times.
  for (;;) {
    archive_entry* e = nullptr;
    int r = lib.archive_read_next_header(reader.Get(), &e);
    if (r == ARCHIVE_EOF || r < ARCHIVE_WARN) return false;
    const char* raw = lib.archive_entry_pathname(e);
    std::string clean;
    // The path is cleaned as in ReadIndex, so that it can equal the one listed there. An empty
    // member takes the first entry without these tests.
    if (!member.empty() &&
        (lib.archive_entry_filetype(e) != AE_IFREG || lib.archive_entry_hardlink(e) || !raw ||
         !CleanPath(raw, clean) || clean != member)) {
      continue;
    }
    out.reserve(size);
    // With size as the limit, a longer member gives a larger count, a shorter one a smaller, and
    // an error -1, so only an exact match succeeds. On false, out may hold part of the data.
    return reader.Data(&out, size) == int64_t(size);
  }
}

}  // namespace host
