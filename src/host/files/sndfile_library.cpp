/*
 * Fills a table of libsndfile function pointers by name at run time, stopping at the first one not
 * found.
 */
#include "host/files/sndfile_library.h"

#include "host/base/shared_library.h"

namespace host {

namespace {

constexpr const char* kSndfileSoname = "libsndfile.so.1";

bool Load(SndfileLibrary& sndfile, std::string& why) {
  void* handle = OpenSharedLibrary(kSndfileSoname, why);
  if (!handle) return false;
// One list drives both members and lookups: close is filled from "sf_close".
#define QVMOD_SNDFILE_LOAD(name) \
  if (!FindFunction(handle, kSndfileSoname, "sf_" #name, sndfile.name, why)) return false;
  QVMOD_SNDFILE_FUNCTIONS(QVMOD_SNDFILE_LOAD)
#undef QVMOD_SNDFILE_LOAD
  return true;
}

}  // namespace

const SndfileLibrary* LoadSndfile(std::string& why) {
  const LoadedLibrary<SndfileLibrary>& loaded = LoadOnce<SndfileLibrary, Load>();
  // Points into the object LoadOnce refers to; callers must not free it.
  return loaded.Ok(why) ? &loaded.library : nullptr;
}

}  // namespace host
