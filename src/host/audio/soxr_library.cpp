#include "host/audio/soxr_library.h"

#include "host/app/shared_library.h"

namespace host {

namespace {

constexpr const char* kSoxrSoname = "libsoxr.so.0";

struct Loaded {
  SoxrLibrary library;
  bool ok = false;
};

Loaded Load() {
  Loaded out;
  std::string why;
  void* handle = OpenSharedLibrary(kSoxrSoname, why);
  if (!handle) return out;
#define QVMOD_SOXR_LOAD(name) \
  if (!FindFunction(handle, kSoxrSoname, "soxr_" #name, out.library.name##_, why)) return out;
  QVMOD_SOXR_FUNCTIONS(QVMOD_SOXR_LOAD)
#undef QVMOD_SOXR_LOAD
  out.ok = true;
  return out;
}

const Loaded& TheLoaded() {
  static const Loaded loaded = Load();
  return loaded;
}

}  // namespace

bool LoadSoxr() { return TheLoaded().ok; }

const SoxrLibrary& Soxr() { return TheLoaded().library; }

}  // namespace host
