// SDL2, loaded when a window or the sound device is first opened: a headless run needs
// none of the fifty libraries it brings with it, and starts in half the time without them.
#pragma once

#include <SDL.h>

#include <string>

struct SDL_SysWMinfo;

namespace host {

// clang-format off
#define QVMOD_SDL_FUNCTIONS(X) \
  X(InitSubSystem)             \
  X(QuitSubSystem)             \
  X(GetError)                  \
  X(SetHint)                   \
  X(GetDefaultAudioInfo)       \
  X(OpenAudioDevice)           \
  X(PauseAudioDevice)          \
  X(CloseAudioDevice)          \
  X(CreateWindow)              \
  X(DestroyWindow)             \
  X(GetWindowSurface)          \
  X(LockSurface)               \
  X(UnlockSurface)             \
  X(ConvertPixels)             \
  X(UpdateWindowSurface)       \
  X(UpdateWindowSurfaceRects)  \
  X(PollEvent)                 \
  X(WaitEventTimeout)          \
  X(GetCurrentVideoDriver)     \
  X(SetWindowTitle)
// clang-format on

struct SdlLibrary {
#define QVMOD_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
  QVMOD_SDL_FUNCTIONS(QVMOD_SDL_MEMBER)
#undef QVMOD_SDL_MEMBER
  // Declared in SDL_syswm.h, which brings Xlib's macros: included only where it is called.
  SDL_bool (*GetWindowWMInfo)(SDL_Window* window, SDL_SysWMinfo* info) = nullptr;
};

// Loads the library on the first call; false, with the reason, when it cannot be loaded.
bool LoadSdl(std::string& why);
// The loaded library's functions, for what exists only once LoadSdl has succeeded.
const SdlLibrary& Sdl();

}  // namespace host
