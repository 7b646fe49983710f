// libpulse, loaded when the sound device is first opened, as SDL2 is: a machine without
// it still plays.
#pragma once

#include <pulse/pulseaudio.h>

#include <string>

namespace host {

// clang-format off
#define QVMOD_PULSE_FUNCTIONS(X)   \
  X(threaded_mainloop_new)         \
  X(threaded_mainloop_free)        \
  X(threaded_mainloop_start)       \
  X(threaded_mainloop_stop)        \
  X(threaded_mainloop_lock)        \
  X(threaded_mainloop_unlock)      \
  X(threaded_mainloop_wait)        \
  X(threaded_mainloop_signal)      \
  X(threaded_mainloop_get_api)     \
  X(context_new)                   \
  X(context_unref)                 \
  X(context_connect)               \
  X(context_disconnect)            \
  X(context_get_state)             \
  X(context_set_state_callback)    \
  X(context_errno)                 \
  X(context_get_server_info)       \
  X(operation_get_state)           \
  X(operation_unref)               \
  X(stream_new)                    \
  X(stream_unref)                  \
  X(stream_set_state_callback)     \
  X(stream_set_write_callback)     \
  X(stream_set_underflow_callback) \
  X(stream_connect_playback)       \
  X(stream_disconnect)             \
  X(stream_get_state)              \
  X(stream_write)                  \
  X(stream_writable_size)          \
  X(stream_get_latency)            \
  X(stream_cork)                   \
  X(stream_flush)                  \
  X(stream_update_timing_info)     \
  X(strerror)
// clang-format on

struct PulseLibrary {
#define QVMOD_PULSE_MEMBER(name) decltype(&::pa_##name) name = nullptr;
  QVMOD_PULSE_FUNCTIONS(QVMOD_PULSE_MEMBER)
#undef QVMOD_PULSE_MEMBER
};

// Loads the library on the first call; false, with the reason, when it cannot be loaded.
bool LoadPulse(std::string& why);
// The loaded library's functions, once LoadPulse has succeeded.
const PulseLibrary& Pulse();

}  // namespace host
