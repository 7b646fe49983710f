/*
 * Fills a table of libpulse function pointers on the first request and keeps the outcome, so a
 * failed load is not tried again.
 */
#include "host/audio/pulse_library.h"

#include "host/base/shared_library.h"

namespace host {

namespace {

constexpr const char* kPulseSoname = "libpulse.so.0";

bool Load(PulseLibrary& pulse, std::string& why) {
  void* handle = OpenSharedLibrary(kPulseSoname, why);
  if (!handle) return false;
// The entry stream_new looks up "pa_stream_new"; the first symbol not found fails the whole load.
#define QVMOD_PULSE_LOAD(name) \
  if (!FindFunction(handle, kPulseSoname, "pa_" #name, pulse.name, why)) return false;
  QVMOD_PULSE_FUNCTIONS(QVMOD_PULSE_LOAD)
#undef QVMOD_PULSE_LOAD
  return true;
}

const LoadedLibrary<PulseLibrary>& TheLoaded() { return LoadOnce<PulseLibrary, Load>(); }

}  // namespace

bool LoadPulse(std::string& why) { return TheLoaded().Ok(why); }

const PulseLibrary& Pulse() { return TheLoaded().library; }

}  // namespace host
