/*
 * Loads the PulseAudio client library at run time, so the program does not need it to start; the
 * first LoadPulse or Pulse call does the loading.
 */
#include "host/pulse_library.h"

#include <dlfcn.h>

namespace host {

namespace {

constexpr const char* kPulseSoname = "libpulse.so.0";

struct Loaded {
  PulseLibrary library;
  bool ok = false;
  std::string why;
};

Loaded Load() {
  Loaded out;
  void* handle = dlopen(kPulseSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    out.why = error ? error : std::string("cannot load ") + kPulseSoname;
    return out;
  }
// Expands once per listed function; the first symbol not found ends Load with ok still false.
#define QVMOD_PULSE_LOAD(name)                                                                   \
  out.library.name = reinterpret_cast<decltype(out.library.name)>(dlsym(handle, "pa_" #name)); \
  if (!out.library.name) {                                                                     \
    out.why = std::string(kPulseSoname) + " lacks pa_" #name;                                   \
    return out;                                                                                \
  }
  QVMOD_PULSE_FUNCTIONS(QVMOD_PULSE_LOAD)
#undef QVMOD_PULSE_LOAD
  out.ok = true;
  return out;
}

const Loaded& TheLoaded() {
  // Initialised once, even with several threads calling; a failure is kept too and not retried.
  static const Loaded loaded = Load();
  return loaded;
}

}  // namespace

bool LoadPulse(std::string& why) {
  const Loaded& loaded = TheLoaded();
  if (!loaded.ok) why = loaded.why;
  return loaded.ok;
}

// Call after LoadPulse has returned true, since after a failure some or all pointers are null.
const PulseLibrary& Pulse() { return TheLoaded().library; }

}  // namespace host
