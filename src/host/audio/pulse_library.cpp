#include "host/audio/pulse_library.h"

#include "host/app/shared_library.h"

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
  void* handle = OpenSharedLibrary(kPulseSoname, out.why);
  if (!handle) return out;
#define QVMOD_PULSE_LOAD(name) \
  if (!FindFunction(handle, kPulseSoname, "pa_" #name, out.library.name, out.why)) return out;
  QVMOD_PULSE_FUNCTIONS(QVMOD_PULSE_LOAD)
#undef QVMOD_PULSE_LOAD
  out.ok = true;
  return out;
}

const Loaded& TheLoaded() {
  static const Loaded loaded = Load();
  return loaded;
}

}  // namespace

bool LoadPulse(std::string& why) {
  const Loaded& loaded = TheLoaded();
  if (!loaded.ok) why = loaded.why;
  return loaded.ok;
}

const PulseLibrary& Pulse() { return TheLoaded().library; }

}  // namespace host
