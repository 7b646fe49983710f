#include "host/sdl/sdl_library.h"

#include "host/app/shared_library.h"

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
  void* handle = OpenSharedLibrary(kSdlSoname, out.why);
  if (!handle) return out;
#define QVMOD_SDL_LOAD(name) \
  if (!FindFunction(handle, kSdlSoname, "SDL_" #name, out.library.name, out.why)) return out;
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
