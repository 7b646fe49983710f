/*
 * Answers the DOS calls for drives, the current directory, the DTA and file searches, taking
 * arguments from the caller's registers and leaving results there or in PC memory. A search runs
 * in two stages: find first lists the folder once and keeps the matches in a slot, and find next
 * only walks that kept list. The two are linked through the DTA, whose reserved bytes carry the
 * search's number and its next position. Those bytes must therefore come back unchanged, at the
 * DTA address in force.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_functions.h"
#include "platform/dos/dos_names.h"

namespace pc::dos {

namespace {

constexpr uint8_t kAttrHidden = 0x02, kAttrSystem = 0x04, kAttrDirectory = 0x10;
constexpr int kLogicalDrives = 26;

// The DTA as find first and next fill it; the reserved part holds where a search stands.
struct __attribute__((packed)) FindData {
  uint32_t search_id;
  uint16_t next;
  uint8_t unused[15];
  uint8_t attr;
  uint32_t stamp;
  uint32_t size;
  char name[13];
};
// The reserved part takes 4 + 2 + 15 = 21 bytes, then 1 + 4 + 4 + 13 for what the program reads.
// Without packing, stamp would move to an aligned offset and programs would read the wrong bytes.
static_assert(sizeof(FindData) == 43);

// Searches whose DTA may still come back to find next; the oldest is reused first.
constexpr uint32_t kSearchSlots = 16;
struct Search {
  uint32_t id = 0;
  std::vector<hostfs::Entry> matches;
};
Search g_searches[kSearchSlots];
// Starts at 1 because find next treats a number of 0, as in a zeroed DTA, as no search.
uint32_t g_next_search = 1;
std::vector<CutFolder> g_cut;

FarPtr g_dta = kDefaultDta;

// Clearing the whole record first also ends the name with a zero, since at most 12 of its 13 bytes
// are copied.
void Deliver(const Search& s, uint16_t index) {
  FindData& d = At<FindData>(g_dta);
  const hostfs::Entry& e = s.matches[index];
  std::memset(&d, 0, sizeof d);
  d.search_id = s.id;
  d.next = uint16_t(index + 1);
  d.attr = e.attr;
  d.stamp = e.stamp;
  d.size = e.size;
  std::memcpy(d.name, e.dos_name.data(), std::min<size_t>(e.dos_name.size(), 12));
}

// Normal files are always found; hidden, system and directory entries only when asked for.
bool AttrWanted(uint8_t attr, uint8_t mask) {
  // With mask 0x10, a hidden directory (0x12) leaves 0x02 and is skipped, while a plain directory
  // (0x10) leaves 0 and is found.
  return (attr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
}

void NoteCut(const std::string& host_path, size_t left_out) {
  auto same = [&](const CutFolder& c) { return c.host_path == host_path; };
  auto it = std::find_if(g_cut.begin(), g_cut.end(), same);
  if (it == g_cut.end())
    g_cut.push_back({host_path, left_out});
  else
    it->left_out = left_out;
}

}  // namespace

void ResetSearches() {
  for (Search& s : g_searches) s = Search{};
  g_next_search = 1;
  g_dta = kDefaultDta;
  g_cut.clear();
}

void SelectDisk(Regs& r) {
  SelectDrive(r.dl);
  r.al = kLogicalDrives;
}

void CurrentDisk(Regs& r) { r.al = uint8_t(CurrentDrive()); }

void SetDta(Regs& r) { g_dta = FarPtr{r.dx, r.ds}; }

void GetDta(Regs& r) {
  r.es = g_dta.seg;
  r.bx = g_dta.off;
}

// Stores the resolved path, so the kept directory holds no dots. Only the named drive's directory
// changes, not the current drive. An empty path is refused first because Qualify would take it for
// the current directory.
void ChangeDirectory(Regs& r) {
  std::string path = ReadAsciiz(FarPtr{r.dx, r.ds});
  Location loc;
  Found found;
  if (path.empty() || Qualify(path, loc) != 0 || Find(loc, found) != 0)
    return Fail(r, kPathNotFound);
  if (!(found.entry.attr & kAttrDirectory) || DirText(loc).size() > kMaxDirLength)
    return Fail(r, kPathNotFound);
  DriveAt(loc.drive)->cwd = DirText(loc);
  Succeed(r);
}

void GetCurrentDirectory(Regs& r) {
  // DL counts from 1 for A:, with 0 for the current drive, while DriveAt counts from 0.
  Drive* d = DriveAt(r.dl == 0 ? CurrentDrive() : r.dl - 1);
  if (!d) return Fail(r, kInvalidDrive);
  uint8_t* out = Ptr(FarPtr{r.si, r.ds});
  std::memcpy(out, d->cwd.data(), d->cwd.size());
  out[d->cwd.size()] = 0;
  r.ax = 0x0100;
  Succeed(r);
}

void FindFirstEntry(Regs& r) {
  std::string filespec = ReadAsciiz(FarPtr{r.dx, r.ds});
  size_t split = filespec.find_last_of("\\/");
  // In "C:*.TXT" the colon is the split, giving folder "C:" and pattern "*.TXT".
  if (split == std::string::npos && filespec.size() >= 2 && filespec[1] == ':') split = 1;
  // The separator stays with the folder: "\*.*" must give "\", as an empty folder would mean the
  // current directory.
  std::string folder = split == std::string::npos ? "" : filespec.substr(0, split + 1);
  std::string pattern =
      dosname::Normalize(split == std::string::npos ? filespec : filespec.substr(split + 1));
  if (pattern.empty()) return Fail(r, kFileNotFound);
  Location loc;
  Found found;
  if (Qualify(folder, loc) != 0 || Find(loc, found) != 0 || !(found.entry.attr & kAttrDirectory)) {
    return Fail(r, kPathNotFound);
  }
  std::vector<hostfs::Entry> candidates;
  if (!loc.parts.empty()) {
    for (const char* dots : {".", ".."}) {
      hostfs::Entry e = found.entry;
      e.dos_name = dots;
      e.attr = kAttrDirectory;
      candidates.push_back(e);
    }
  }
  // A folder that cannot be read shows only its way out.
  std::vector<hostfs::Entry> listed;
  if (hostfs::List(found.host_path, listed))
    candidates.insert(candidates.end(), listed.begin(), listed.end());
  // The search's position is 16 bits: past a directory's largest size it would wrap.
  if (candidates.size() > kMaxDirEntries) {
    NoteCut(found.host_path, candidates.size() - kMaxDirEntries);
    candidates.resize(kMaxDirEntries);
  }

  // Search 17 lands in slot 1 and replaces search 1. A DTA still carrying number 1 then fails the
  // comparison in FindNextEntry and gets no more files.
  Search& s = g_searches[g_next_search % kSearchSlots];
  s = Search{g_next_search++, {}};
  for (auto& e : candidates) {
    if (AttrWanted(e.attr, r.cl) && dosname::Matches(e.dos_name, pattern))
      s.matches.push_back(std::move(e));
  }
  if (s.matches.empty()) return Fail(r, kNoMoreFiles);
  Deliver(s, 0);
  Succeed(r);
}

void FindNextEntry(Regs& r) {
  const FindData& d = At<FindData>(g_dta);
  const Search& s = g_searches[d.search_id % kSearchSlots];
  if (d.search_id == 0 || s.id != d.search_id || d.next >= s.matches.size())
    return Fail(r, kNoMoreFiles);
  // The position is passed by value, which matters because Deliver clears the very record that d
  // refers to.
  Deliver(s, d.next);
  Succeed(r);
}

}  // namespace pc::dos

namespace pc {

std::vector<CutFolder> FoldersCutShort() { return dos::g_cut; }

}  // namespace pc
