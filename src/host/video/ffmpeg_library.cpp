#include "host/video/ffmpeg_library.h"

#include <dlfcn.h>

namespace host {

namespace {

#define QVMOD_TEXT(x) #x
#define QVMOD_NUMBER(x) QVMOD_TEXT(x)

// The versions whose headers we were built with: their types are the ones we use.
struct Soname {
  const char* name;
  const char* package;  // Debian's
};
#define QVMOD_LIB(lib, major) Soname{"lib" lib ".so." QVMOD_NUMBER(major), "lib" lib QVMOD_NUMBER(major)}
constexpr Soname kAvutil = QVMOD_LIB("avutil", LIBAVUTIL_VERSION_MAJOR);
constexpr Soname kAvcodec = QVMOD_LIB("avcodec", LIBAVCODEC_VERSION_MAJOR);
constexpr Soname kAvformat = QVMOD_LIB("avformat", LIBAVFORMAT_VERSION_MAJOR);
constexpr Soname kSwscale = QVMOD_LIB("swscale", LIBSWSCALE_VERSION_MAJOR);
#undef QVMOD_LIB

struct Loaded {
  FfmpegLibrary library;
  bool ok = false;
  std::string why;
};

void* Open(const Soname& lib, std::string& why) {
  void* handle = dlopen(lib.name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) why = std::string("cannot load ") + lib.name + " (Debian package " + lib.package + ")";
  return handle;
}

Loaded Load() {
  Loaded out;
  void* handle = nullptr;
  const char* soname = nullptr;
#define QVMOD_AV_LOAD(name)                                                               \
  out.library.name = reinterpret_cast<decltype(out.library.name)>(dlsym(handle, #name)); \
  if (!out.library.name) {                                                                \
    out.why = std::string(soname) + " lacks " #name;                                     \
    return out;                                                                           \
  }
#define QVMOD_AV_OPEN(lib)  \
  soname = lib.name;         \
  if (!(handle = Open(lib, out.why))) return out;
  QVMOD_AV_OPEN(kAvutil)
  QVMOD_AVUTIL_FUNCTIONS(QVMOD_AV_LOAD)
  QVMOD_AV_OPEN(kAvcodec)
  QVMOD_AVCODEC_FUNCTIONS(QVMOD_AV_LOAD)
  QVMOD_AV_OPEN(kAvformat)
  QVMOD_AVFORMAT_FUNCTIONS(QVMOD_AV_LOAD)
  QVMOD_AV_OPEN(kSwscale)
  QVMOD_SWSCALE_FUNCTIONS(QVMOD_AV_LOAD)
#undef QVMOD_AV_OPEN
#undef QVMOD_AV_LOAD
  // The libraries' own notes would break into the progress line; errors come back to us.
  out.library.av_log_set_level(AV_LOG_QUIET);
  out.ok = true;
  return out;
}

const Loaded& TheLoaded() {
  static const Loaded loaded = Load();
  return loaded;
}

}  // namespace

bool LoadFfmpeg(std::string& why) {
  const Loaded& loaded = TheLoaded();
  if (!loaded.ok) why = loaded.why;
  return loaded.ok;
}

const FfmpegLibrary& Ffmpeg() { return TheLoaded().library; }

}  // namespace host
