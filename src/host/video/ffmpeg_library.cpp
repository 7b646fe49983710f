#include "host/video/ffmpeg_library.h"

#include "host/base/shared_library.h"

namespace host {

namespace {

#define QVMOD_TEXT(x) #x
#define QVMOD_NUMBER(x) QVMOD_TEXT(x)

// The versions whose headers we were built with: their types are the ones we use.
struct Soname {
  const char* name;
  const char* package;  // Debian's
};
#define QVMOD_LIB(lib, major) \
  Soname { "lib" lib ".so." QVMOD_NUMBER(major), "lib" lib QVMOD_NUMBER(major) }
constexpr Soname kAvutil = QVMOD_LIB("avutil", LIBAVUTIL_VERSION_MAJOR);
constexpr Soname kAvcodec = QVMOD_LIB("avcodec", LIBAVCODEC_VERSION_MAJOR);
constexpr Soname kAvformat = QVMOD_LIB("avformat", LIBAVFORMAT_VERSION_MAJOR);
constexpr Soname kSwscale = QVMOD_LIB("swscale", LIBSWSCALE_VERSION_MAJOR);
#undef QVMOD_LIB

// The package to install says more to a user than the loader's own words.
void* Open(const Soname& lib, std::string& why) {
  void* handle = OpenSharedLibrary(lib.name, why);
  if (!handle)
    why = std::string("cannot load ") + lib.name + " (Debian package " + lib.package + ")";
  return handle;
}

bool Load(FfmpegLibrary& av, std::string& why) {
  void* handle = nullptr;
  const char* soname = nullptr;
#define QVMOD_AV_LOAD(name) \
  if (!FindFunction(handle, soname, #name, av.name, why)) return false;
#define QVMOD_AV_OPEN(lib) \
  soname = (lib).name;     \
  if (!(handle = Open(lib, why))) return false;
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
  av.av_log_set_level(AV_LOG_QUIET);
  return true;
}

const LoadedLibrary<FfmpegLibrary>& TheLoaded() { return LoadOnce<FfmpegLibrary, Load>(); }

}  // namespace

bool LoadFfmpeg(std::string& why) { return TheLoaded().Ok(why); }

const FfmpegLibrary& Ffmpeg() { return TheLoaded().library; }

}  // namespace host
