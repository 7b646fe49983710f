// The host's folders as DOS sees them: entries with DOS names, attributes, sizes and stamps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace pc::hostfs {

struct Entry {
  std::string host_name;
  std::string dos_name;
  uint8_t attr = 0;
  uint32_t size = 0;
  uint32_t stamp = 0;  // DOS time in the low word, date in the high word
};

// The regular files and folders of a host folder with their DOS names, sorted by DOS name.
// False when the folder cannot be read.
bool List(const std::string& host_dir, std::vector<Entry>& out);
// The same entries with their host and DOS names only: what finding a name needs.
bool ListNames(const std::string& host_dir, std::vector<Entry>& out);

// The DOS name of one entry of a host folder where it can be told without naming the whole
// folder: a name DOS holds as it stands, shown as itself, without the '~' that aliases carry,
// and that no other entry shares but for case. Empty when only a listing can tell.
std::string PlainNameIn(const std::string& host_dir, const std::string& host_name);

// The entry of one host path, named dos_name; false when it is neither file nor folder.
bool Stat(const std::string& host_path, const std::string& dos_name, Entry& out);

// Whether the host path leads to a file or folder, in an archive too.
bool Exists(const std::string& host_path);

// Whether this process may read (and, for write, change) the host file.
bool MayRead(const std::string& host_path);
bool MayWrite(const std::string& host_path);

std::string Join(const std::string& dir, const std::string& name);

// A host time as DOS stamps it: time in the low word, date in the high word.
uint32_t DosStamp(time_t t);

// Why a host file did not open.
enum class OpenFault { kDenied, kMissing, kTooManyOpen };
// A host file opened for reading: its descriptor, or -1 with fault set.
int OpenForReading(const std::string& host_path, OpenFault& fault);
void Close(int fd);
// Up to size bytes from offset on; -1 on a read fault.
long ReadAt(int fd, void* into, size_t size, uint32_t offset);
// The open file's size; false on a fault.
bool SizeOf(int fd, uint32_t& size);

}  // namespace pc::hostfs
