/*
 * Opens libarchive and fills a table with its functions, which LoadArchive hands out once each of
 * them was found.
 */
#include "host/archives/archive_library.h"

#include "host/base/shared_library.h"

namespace host {

namespace {

constexpr const char* kArchiveSoname = "libarchive.so.13";

bool Load(ArchiveLibrary& archive, std::string& why) {
  void* handle = OpenSharedLibrary(kArchiveSoname, why);
  if (!handle) return false;
// #name gives the symbol to look up and archive.name the member it fills, so a function added to
// QVMOD_ARCHIVE_FUNCTIONS is declared and loaded with no change here.
#define QVMOD_ARCHIVE_LOAD(name) \
  if (!FindFunction(handle, kArchiveSoname, #name, archive.name, why)) return false;
  QVMOD_ARCHIVE_FUNCTIONS(QVMOD_ARCHIVE_LOAD)
#undef QVMOD_ARCHIVE_LOAD
  return true;
}

}  // namespace

const ArchiveLibrary* LoadArchive(std::string& why) {
  const LoadedLibrary<ArchiveLibrary>& loaded = LoadOnce<ArchiveLibrary, Load>();
  return loaded.Ok(why) ? &loaded.library : nullptr;
}

}  // namespace host
