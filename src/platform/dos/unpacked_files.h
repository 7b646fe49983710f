// Files the host unpacks into memory: an archive is seen as a folder of its members, a
// compressed or packed file as the one file it holds, both read-only. The host installs
// the source; without one every host file is what it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc::hostfs {

struct Member {
  std::string path;  // below the archive, '/' between folders
  uint32_t size = 0;
  uint32_t stamp = 0;  // DOS time in the low word, date in the high word
};

// What one regular host file holds.
struct Unpacked {
  bool folder = false;          // an archive: a folder of members
  std::vector<Member> members;  // an archive's, in its order
  uint32_t size = 0;            // a compressed or packed file: the size of the file it holds
};

class UnpackedSource {
 public:
  virtual ~UnpackedSource() = default;
  // The name a compressed file is known by, told from its own name without opening it (as a
  // folder is listed); empty when the name is no compressed file's.
  virtual std::string ShownName(const std::string& host_name) = 0;
  // What the regular host file holds; null for an ordinary file.
  virtual std::shared_ptr<const Unpacked> Look(const std::string& host_path) = 0;
  // The bytes of an archive's member, or with an empty member those of the one file a
  // compressed or packed file holds; false when they cannot be had.
  virtual bool Unpack(const std::string& host_path, const std::string& member,
                      std::vector<uint8_t>& out) = 0;
};

// Null: none.
void SetUnpackedSource(UnpackedSource* source);

}  // namespace pc::hostfs
