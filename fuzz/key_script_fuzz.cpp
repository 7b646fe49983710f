// Any text as a --keys script. A script that parses gives its events in time order, as
// the clock takes them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/keys/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<host::KeyEvent> events;
  std::string error;
  if (host::ParseKeyScript(std::string(reinterpret_cast<const char*>(data), size), events, error)) {
    auto earlier = [](const host::KeyEvent& a, const host::KeyEvent& b) { return a.at < b.at; };
    if (!std::is_sorted(events.begin(), events.end(), earlier)) std::abort();
  }
  return 0;
}
