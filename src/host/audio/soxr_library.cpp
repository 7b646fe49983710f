/*
 * Resolves the soxr functions once into a table; a missing library or symbol makes LoadSoxr false,
 * and the reason stays in the kept result.
 */
#include "host/audio/soxr_library.h"

#include "host/base/shared_library.h"

namespace host {

namespace {

constexpr const char* kSoxrSoname = "libsoxr.so.0";

bool Load(SoxrLibrary& soxr, std::string& why) {
  void* handle = OpenSharedLibrary(kSoxrSoname, why);
  if (!handle) return false;
// The entry delete looks up "soxr_delete" and stores it in delete_.
#define QVMOD_SOXR_LOAD(name) \
  if (!FindFunction(handle, kSoxrSoname, "soxr_" #name, soxr.name##_, why)) return false;
  QVMOD_SOXR_FUNCTIONS(QVMOD_SOXR_LOAD)
#undef QVMOD_SOXR_LOAD
  return true;
}

const LoadedLibrary<SoxrLibrary>& TheLoaded() { return LoadOnce<SoxrLibrary, Load>(); }

}  // namespace

bool LoadSoxr() { return TheLoaded().ok; }

const SoxrLibrary& Soxr() { return TheLoaded().library; }

}  // namespace host
