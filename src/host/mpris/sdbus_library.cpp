/*
 * Finds the sd-bus functions in libsystemd at run time and keeps them in one table of pointers.
 */
#include "host/mpris/sdbus_library.h"

#include "host/base/shared_library.h"

namespace host {

namespace {

constexpr const char* kSystemdSoname = "libsystemd.so.0";

bool Load(SdbusLibrary& sdbus, std::string& why) {
  void* handle = OpenSharedLibrary(kSystemdSoname, why);
  if (!handle) return false;
// For open_user this looks up "sd_bus_open_user" and stores it in sdbus.open_user; the first
// missing function makes the whole load fail.
#define QVMOD_SDBUS_LOAD(name) \
  if (!FindFunction(handle, kSystemdSoname, "sd_bus_" #name, sdbus.name, why)) return false;
  QVMOD_SDBUS_FUNCTIONS(QVMOD_SDBUS_LOAD)
#undef QVMOD_SDBUS_LOAD
  return FindFunction(handle, kSystemdSoname, "sd_bus_object_vtable_format", sdbus.vtable_format,
                      why);
}

}  // namespace

const SdbusLibrary* LoadSdbus(std::string& why) {
  const LoadedLibrary<SdbusLibrary>& loaded = LoadOnce<SdbusLibrary, Load>();
  return loaded.Ok(why) ? &loaded.library : nullptr;
}

}  // namespace host
