/*
 * Wraps dlopen and dlsym, turning a failure into a reason; handles are not closed here, so the
 * pointers found stay usable.
 */
#include "host/base/shared_library.h"

#include <dlfcn.h>

namespace host {

void* OpenSharedLibrary(const char* soname, std::string& why) {
  // RTLD_NOW makes an unresolved function fail here, not at its first call.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    why = error ? error : std::string("cannot load ") + soname;
  }
  return handle;
}

bool FindFunction(void* handle, const char* soname, const char* name, void*& fn, std::string& why) {
  fn = dlsym(handle, name);
  if (!fn) why = std::string(soname) + " lacks " + name;
  return fn != nullptr;
}

}  // namespace host
