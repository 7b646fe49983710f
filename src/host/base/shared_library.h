// An optional library opened at run time, so that qvmod starts and plays without it.
#pragma once

#include <string>

namespace host {

// The library's handle; null, with the reason, when it cannot be loaded.
void* OpenSharedLibrary(const char* soname, std::string& why);

// Points fn at the library's function `name`; false, with the reason, when it lacks it.
bool FindFunction(void* handle, const char* soname, const char* name, void*& fn, std::string& why);

template <typename F>
bool FindFunction(void* handle, const char* soname, const char* name, F& fn, std::string& why) {
  void* p = nullptr;
  if (!FindFunction(handle, soname, name, p, why)) return false;
  fn = reinterpret_cast<F>(p);
  return true;
}

// A library's functions, or why they could not all be loaded.
template <typename Library>
struct LoadedLibrary {
  Library library;
  bool ok = false;
  std::string why;

  // ok, passing on the reason when it is false.
  bool Ok(std::string& reason) const {
    if (!ok) reason = why;
    return ok;
  }
};

// Loads the library with load on the first call; every later call gets the same outcome.
template <typename Library, bool (*load)(Library&, std::string&)>
const LoadedLibrary<Library>& LoadOnce() {
  static const LoadedLibrary<Library> loaded = [] {
    LoadedLibrary<Library> out;
    out.ok = load(out.library, out.why);
    return out;
  }();
  return loaded;
}

}  // namespace host
