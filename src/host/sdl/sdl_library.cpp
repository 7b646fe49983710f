/*
 * Looks up SDL's functions by name in the shared library and keeps them in one table, which
 * LoadSdl and Sdl both reach through the same LoadOnce result. A single missing function makes the
 * whole load fail.
 */
#include "host/sdl/sdl_library.h"

#include "host/base/shared_library.h"

namespace host {

namespace {

constexpr const char* kSdlSoname = "libSDL2-2.0.so.0";

bool Load(SdlLibrary& sdl, std::string& why) {
  void* handle = OpenSharedLibrary(kSdlSoname, why);
  if (!handle) return false;
#define QVMOD_SDL_LOAD(name) \
  if (!FindFunction(handle, kSdlSoname, "SDL_" #name, sdl.name, why)) return false;
  QVMOD_SDL_FUNCTIONS(QVMOD_SDL_LOAD)
  QVMOD_SDL_LOAD(GetWindowWMInfo)
#undef QVMOD_SDL_LOAD
  return true;
}

const LoadedLibrary<SdlLibrary>& TheLoaded() { return LoadOnce<SdlLibrary, Load>(); }

}  // namespace

bool LoadSdl(std::string& why) { return TheLoaded().Ok(why); }

const SdlLibrary& Sdl() { return TheLoaded().library; }

}  // namespace host
