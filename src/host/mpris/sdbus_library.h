// sd-bus of libsystemd, loaded when a real-time run starts its desktop player: qvmod
// plays without it.
#pragma once

#include <systemd/sd-bus.h>

#include <string>

namespace host {

// clang-format off
#define QVMOD_SDBUS_FUNCTIONS(X) \
  X(open_user)                   \
  X(flush_close_unref)           \
  X(request_name)                \
  X(add_object_vtable)           \
  X(process)                     \
  X(get_fd)                      \
  X(get_events)                  \
  X(get_timeout)                 \
  X(reply_method_return)         \
  X(message_append)              \
  X(message_open_container)      \
  X(message_close_container)     \
  X(emit_properties_changed)
// clang-format on

struct SdbusLibrary {
#define QVMOD_SDBUS_MEMBER(name) decltype(&::sd_bus_##name) name = nullptr;
  QVMOD_SDBUS_FUNCTIONS(QVMOD_SDBUS_MEMBER)
#undef QVMOD_SDBUS_MEMBER
  // A vtable's first entry names the library's vtable format by this variable's address.
  const unsigned* vtable_format = nullptr;
};

// Loads the library on the first call; null, with the reason, when it cannot be loaded.
const SdbusLibrary* LoadSdbus(std::string& why);

}  // namespace host
