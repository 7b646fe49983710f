#include "host/sdl/x_server_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <string>

#include "host/base/shared_library.h"
#include "host/sdl/sdl_library.h"

namespace host {

namespace {

constexpr const char* kXlibSoname = "libX11.so.6";

std::atomic<bool> g_lost{false};

// Xlib's handlers must not end the process: after both return, Xlib's calls on the lost
// connection come back at once, and the run ends by itself.
int OnIoError(::Display*) {
  g_lost = true;
  return 0;
}
void OnIoErrorExit(::Display*, void*) { g_lost = true; }

}  // namespace

void WatchXServer(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!Sdl().GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  std::string why;
  void* xlib = OpenSharedLibrary(kXlibSoname, why);
  decltype(&::XSetIOErrorHandler) set_handler = nullptr;
  decltype(&::XSetIOErrorExitHandler) set_exit_handler = nullptr;
  if (!xlib || !FindFunction(xlib, kXlibSoname, "XSetIOErrorHandler", set_handler, why) ||
      !FindFunction(xlib, kXlibSoname, "XSetIOErrorExitHandler", set_exit_handler, why)) {
    return;
  }
  set_handler(OnIoError);
  set_exit_handler(info.info.x11.display, OnIoErrorExit, nullptr);
}

bool XServerLost() { return g_lost; }

}  // namespace host
