#include "host/files/sndfile_library.h"

#include <dlfcn.h>

namespace host {

namespace {

constexpr const char* kSoname = "libsndfile.so.1";

struct Loaded {
  SndfileLibrary library;
  bool ok = false;
  std::string why;
};

Loaded Load() {
  Loaded out;
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    out.why = error ? error : std::string("cannot load ") + kSoname;
    return out;
  }
#define QVMOD_SNDFILE_LOAD(name)                                                                  \
  out.library.name = reinterpret_cast<decltype(out.library.name)>(dlsym(handle, "sf_" #name)); \
  if (!out.library.name) {                                                                     \
    out.why = std::string(kSoname) + " lacks sf_" #name;                                       \
    return out;                                                                                \
  }
  QVMOD_SNDFILE_FUNCTIONS(QVMOD_SNDFILE_LOAD)
#undef QVMOD_SNDFILE_LOAD
  out.ok = true;
  return out;
}

}  // namespace

const SndfileLibrary* LoadSndfile(std::string& why) {
  static const Loaded loaded = Load();
  if (!loaded.ok) why = loaded.why;
  return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace host
