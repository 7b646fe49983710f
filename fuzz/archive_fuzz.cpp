// Any bytes as an archive, a compressed file or a packed module: the first byte chooses
// the name the file goes by, the rest is the file. Every member the index keeps is read
// back, and DOS lists and opens what the host unpacks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/archives/ancient_library.h"
#include "host/archives/archive_reader.h"
#include "host/archives/unpacked_files.h"
#include "platform/dos/host_fs.h"
#include "scratch_files.h"

namespace {

// Members are read back only while the archive unpacks to no more than this: the limits of
// 64 MB and 512 MB are the design's, and ASan keeps what is freed for a while.
constexpr uint64_t kReadBackBytes = 8u << 20;

const char* const kNames[] = {"in.zip",    "in.tar",    "in.7z",      "in.lha", "in.rar",
                              "in.mod.gz", "in.mod.xz", "in.mod.bz2", "in.mod"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  const std::string path = fuzzfiles::WriteScratchFile(name, data + 1, size - 1).string();
  std::string why;
  if (const host::ArchiveLibrary* lib = host::LoadArchive(why); lib && host::MayBeArchive(name)) {
    host::ArchiveIndex index;
    std::vector<std::string> notes;
    if (!host::ReadIndex(*lib, path, index, notes, why)) return 0;
    uint64_t total = 0;
    for (const auto& m : index.members) total += m.size;
    if (total > kReadBackBytes) return 0;
    for (const auto& m : index.members) {
      std::vector<uint8_t> bytes;
      host::ReadMember(*lib, path, m.path, m.size, bytes);
    }
  }
  if (const host::AncientLibrary* ancient = host::LoadAncient(why)) {
    std::vector<uint8_t> packed(data + 1, data + size), out;
    host::AncientUnpack(*ancient, packed, host::kMaxMemberBytes, out, why);
  }
  // Through DOS's unit of the host's files, with the file known afresh.
  host::UnpackedFiles& files = host::InstalledUnpackedFiles();
  std::vector<pc::hostfs::Entry> entries;
  if (pc::hostfs::List(path, entries)) {
    for (const auto& e : entries) {
      pc::hostfs::OpenFault fault{};
      int fd = pc::hostfs::OpenForReading(pc::hostfs::Join(path, e.host_name), fault);
      if (fd >= 0) pc::hostfs::Close(fd);
    }
  }
  files.TakeNotes();
  return 0;
}
