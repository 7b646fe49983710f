#include "host/sdl/sdl_library.h"

#include <dlfcn.h>

namespace host {

namespace {

constexpr const char* kSdlSoname = "libSDL2-2.0.so.0";

struct Loaded {
  SdlLibrary library;
  bool ok = false;
  std::string why;
};

Loaded Load() {
  Loaded out;
  void* handle = dlopen(kSdlSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    out.why = error ? error : std::string("cannot load ") + kSdlSoname;
    return out;
  }
#define QVMOD_SDL_LOAD(name)                                                                   \
  out.library.name = reinterpret_cast<decltype(out.library.name)>(dlsym(handle, "SDL_" #name)); \
  if (!out.library.name) {                                                                     \
    out.why = std::string(kSdlSoname) + " lacks SDL_" #name;                                   \
    return out;                                                                                \
  }
  QVMOD_SDL_FUNCTIONS(QVMOD_SDL_LOAD)
#undef QVMOD_SDL_LOAD
  out.ok = true;
  return out;
}

const Loaded& TheLoaded() {
  static const Loaded loaded = Load();
  return loaded;
}

}  // namespace

bool LoadSdl(std::string& why) {
  const Loaded& loaded = TheLoaded();
  if (!loaded.ok) why = loaded.why;
  return loaded.ok;
}

const SdlLibrary& Sdl() { return TheLoaded().library; }

}  // namespace host
