/*
 * Opens a window through the loaded SDL table, draws the PC's screen into its surface and turns
 * its events into PC keys and the user break. Refresh puts the screen into a history; Show picks
 * the state for the time now heard, redraws the picture and lets Present scale its dirty rows into
 * the window. Wait runs the event loop and hands events to Handle, which presents the whole window
 * again when it was exposed or resized. Open has to succeed before the other methods can use the
 * table. Once Wait has noticed a lost X server, Show draws nothing and Wait returns at once.
 */
#include "host/sdl/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/screen/terminal_frame.h"
#include "host/sdl/sdl_library.h"
#include "host/sdl/x_server_watch.h"
#include "platform/devices/vga.h"

namespace host {

namespace {

// The flag in a PcKey tells apart keys that share a code: 0x48 alone is keypad 8, 0x48 with true
// is the Up arrow.
struct ScanKey {
  int scancode;
  PcKey key;
};

// SDL's (USB) scan codes and the PC's.
constexpr ScanKey kScanKeys[] = {
    {SDL_SCANCODE_A, {0x1E}},
    {SDL_SCANCODE_B, {0x30}},
    {SDL_SCANCODE_C, {0x2E}},
    {SDL_SCANCODE_D, {0x20}},
    {SDL_SCANCODE_E, {0x12}},
    {SDL_SCANCODE_F, {0x21}},
    {SDL_SCANCODE_G, {0x22}},
    {SDL_SCANCODE_H, {0x23}},
    {SDL_SCANCODE_I, {0x17}},
    {SDL_SCANCODE_J, {0x24}},
    {SDL_SCANCODE_K, {0x25}},
    {SDL_SCANCODE_L, {0x26}},
    {SDL_SCANCODE_M, {0x32}},
    {SDL_SCANCODE_N, {0x31}},
    {SDL_SCANCODE_O, {0x18}},
    {SDL_SCANCODE_P, {0x19}},
    {SDL_SCANCODE_Q, {0x10}},
    {SDL_SCANCODE_R, {0x13}},
    {SDL_SCANCODE_S, {0x1F}},
    {SDL_SCANCODE_T, {0x14}},
    {SDL_SCANCODE_U, {0x16}},
    {SDL_SCANCODE_V, {0x2F}},
    {SDL_SCANCODE_W, {0x11}},
    {SDL_SCANCODE_X, {0x2D}},
    {SDL_SCANCODE_Y, {0x15}},
    {SDL_SCANCODE_Z, {0x2C}},
    {SDL_SCANCODE_1, {0x02}},
    {SDL_SCANCODE_2, {0x03}},
    {SDL_SCANCODE_3, {0x04}},
    {SDL_SCANCODE_4, {0x05}},
    {SDL_SCANCODE_5, {0x06}},
    {SDL_SCANCODE_6, {0x07}},
    {SDL_SCANCODE_7, {0x08}},
    {SDL_SCANCODE_8, {0x09}},
    {SDL_SCANCODE_9, {0x0A}},
    {SDL_SCANCODE_0, {0x0B}},
    {SDL_SCANCODE_RETURN, {0x1C}},
    {SDL_SCANCODE_ESCAPE, {0x01}},
    {SDL_SCANCODE_BACKSPACE, {0x0E}},
    {SDL_SCANCODE_TAB, {0x0F}},
    {SDL_SCANCODE_SPACE, {0x39}},
    {SDL_SCANCODE_MINUS, {0x0C}},
    {SDL_SCANCODE_EQUALS, {0x0D}},
    {SDL_SCANCODE_LEFTBRACKET, {0x1A}},
    {SDL_SCANCODE_RIGHTBRACKET, {0x1B}},
    {SDL_SCANCODE_BACKSLASH, {0x2B}},
    {SDL_SCANCODE_NONUSHASH, {0x2B}},
    {SDL_SCANCODE_SEMICOLON, {0x27}},
    {SDL_SCANCODE_APOSTROPHE, {0x28}},
    {SDL_SCANCODE_GRAVE, {0x29}},
    {SDL_SCANCODE_COMMA, {0x33}},
    {SDL_SCANCODE_PERIOD, {0x34}},
    {SDL_SCANCODE_SLASH, {0x35}},
    {SDL_SCANCODE_CAPSLOCK, {0x3A}},
    {SDL_SCANCODE_F1, {0x3B}},
    {SDL_SCANCODE_F2, {0x3C}},
    {SDL_SCANCODE_F3, {0x3D}},
    {SDL_SCANCODE_F4, {0x3E}},
    {SDL_SCANCODE_F5, {0x3F}},
    {SDL_SCANCODE_F6, {0x40}},
    {SDL_SCANCODE_F7, {0x41}},
    {SDL_SCANCODE_F8, {0x42}},
    {SDL_SCANCODE_F9, {0x43}},
    {SDL_SCANCODE_F10, {0x44}},
    {SDL_SCANCODE_F11, {0x57}},
    {SDL_SCANCODE_F12, {0x58}},
    {SDL_SCANCODE_SCROLLLOCK, {0x46}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {0x45}},
    {SDL_SCANCODE_INSERT, {0x52, true}},
    {SDL_SCANCODE_HOME, {0x47, true}},
    {SDL_SCANCODE_PAGEUP, {0x49, true}},
    {SDL_SCANCODE_DELETE, {0x53, true}},
    {SDL_SCANCODE_END, {0x4F, true}},
    {SDL_SCANCODE_PAGEDOWN, {0x51, true}},
    {SDL_SCANCODE_RIGHT, {0x4D, true}},
    {SDL_SCANCODE_LEFT, {0x4B, true}},
    {SDL_SCANCODE_DOWN, {0x50, true}},
    {SDL_SCANCODE_UP, {0x48, true}},
    {SDL_SCANCODE_KP_DIVIDE, {0x35, true}},
    {SDL_SCANCODE_KP_MULTIPLY, {0x37}},
    {SDL_SCANCODE_KP_MINUS, {0x4A}},
    {SDL_SCANCODE_KP_PLUS, {0x4E}},
    {SDL_SCANCODE_KP_ENTER, {0x1C, true}},
    {SDL_SCANCODE_KP_1, {0x4F}},
    {SDL_SCANCODE_KP_2, {0x50}},
    {SDL_SCANCODE_KP_3, {0x51}},
    {SDL_SCANCODE_KP_4, {0x4B}},
    {SDL_SCANCODE_KP_5, {0x4C}},
    {SDL_SCANCODE_KP_6, {0x4D}},
    {SDL_SCANCODE_KP_7, {0x47}},
    {SDL_SCANCODE_KP_8, {0x48}},
    {SDL_SCANCODE_KP_9, {0x49}},
    {SDL_SCANCODE_KP_0, {0x52}},
    {SDL_SCANCODE_KP_PERIOD, {0x53}},
    {SDL_SCANCODE_LCTRL, {0x1D}},
    {SDL_SCANCODE_LSHIFT, {0x2A}},
    {SDL_SCANCODE_LALT, {0x38}},
    {SDL_SCANCODE_RCTRL, {0x1D, true}},
    {SDL_SCANCODE_RSHIFT, {0x36}},
    {SDL_SCANCODE_RALT, {0x38, true}},
};

}  // namespace

// The mapping cannot be turned round: BACKSLASH and NONUSHASH both give 0x2B.
std::optional<PcKey> KeyOfSdlScancode(int scancode) {
  for (const ScanKey& k : kScanKeys) {
    if (k.scancode == scancode) return k.key;
  }
  return std::nullopt;
}

// The keycode follows the keyboard layout and the scan code the key's position, so the keycode is
// tried first: + and - are found wherever the layout has them. The table's entries for MINUS and
// EQUALS count only when the layout puts another character there.
std::optional<PcKey> KeyOfSdlKey(int scancode, int keycode) {
  switch (keycode) {
    case SDLK_PLUS:
    case SDLK_EQUALS:
      return pc_keys::kKpPlus;
    case SDLK_MINUS:
      return pc_keys::kKpMinus;
    default:
      return KeyOfSdlScancode(scancode);
  }
}

// A null driver becomes an empty name and gives false. For "dummy", a null or different request
// gives true, and a request for exactly "dummy" gives false.
bool InvisibleVideoDriver(const char* driver, const char* asked) {
  std::string name = driver ? driver : "";
  if (name != "offscreen" && name != "dummy") return false;
  return !asked || std::string(asked) != name;
}

std::unique_ptr<SdlWindow> SdlWindow::Open(const Font& font, std::string& why) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool have_display = (x && *x) || (wayland && *wayland);
  // Without one, SDL would try every driver it has, each with its own complaint, before
  // settling on one that shows nothing.
  constexpr const char* kNoDisplay = "there is no display (DISPLAY is not set)";
  // A set SDL_VIDEODRIVER gets past this check even without a display, so that an invisible driver
  // can be asked for on purpose.
  if (!have_display && !asked) {
    why = kNoDisplay;
    return nullptr;
  }
  if (!LoadSdl(why)) return nullptr;
  // Ctrl-C in the window is a key of the PC, and SIGINT stays the host's.
  Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The changed rows go straight to the window; a GL renderer in between costs more here.
  Sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = Sdl().GetError();
    return nullptr;
  }
  // SDL may have started successfully on a driver that shows nothing. No SdlWindow exists yet to
  // undo the start, so it is undone by hand here.
  if (InvisibleVideoDriver(Sdl().GetCurrentVideoDriver(), asked)) {
    Sdl().QuitSubSystem(SDL_INIT_VIDEO);
    why = have_display ? "the display does not answer" : kNoDisplay;
    return nullptr;
  }
  // From here on the destructor cleans up, also on the failing return below. The constructor is
  // private, which rules out make_unique.
  std::unique_ptr<SdlWindow> w(new SdlWindow(font));
  w->window_ = Sdl().CreateWindow("qvmod", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 960,
                                  720, SDL_WINDOW_RESIZABLE);
  // The surface is fetched now so that a window that cannot be drawn to fails here, with a reason,
  // and not silently in Present.
  if (!w->window_ || !Sdl().GetWindowSurface(w->window_)) {
    why = Sdl().GetError();
    return nullptr;
  }
  WatchXServer(w->window_);
  return w;
}

SdlWindow::~SdlWindow() {
  if (XServerLost()) return;  // nothing is left to let go
  // The window is null when CreateWindow failed in Open, but the video subsystem was started even
  // then and has to be released.
  if (window_) Sdl().DestroyWindow(window_);
  Sdl().QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::Refresh() { history_.Keep(pc::Now()); }

void SdlWindow::Show(pc::Time heard) {
  const ScreenState* screen = history_.At(heard);
  if (!screen || display_lost_) return;
  // Rows that changed are marked dirty in shown_ and stay so until a Present gets through.
  DrawScreen(font_, *screen, heard, shown_);
  if (std::find(shown_.dirty.begin(), shown_.dirty.end(), true) != shown_.dirty.end())
    Present(false);
}

void SdlWindow::Present(bool all) {
  SDL_Surface* surface = Sdl().GetWindowSurface(window_);
  // Locking comes last, so none of these returns leaves the surface locked. The width is 0 until
  // the first DrawScreen, and an expose event may arrive before that.
  if (!surface || shown_.width == 0 || Sdl().LockSurface(surface) != 0) return;
  const int w = surface->w, h = surface->h;
  // The largest 4:3 picture the window holds, in its middle; the rest black.
  SDL_Rect dst{0, 0, std::min(w, h * 4 / 3), std::min(h, w * 3 / 4)};
  // A window of 1000 x 600 gives a picture of 800 x 600 at x 100, y 0.
  dst.x = (w - dst.w) / 2;
  dst.y = (h - dst.h) / 2;
  // Only a full draw blackens the borders; a partial one writes inside dst alone and leaves them
  // as they are.
  if (all) std::memset(surface->pixels, 0, size_t(surface->pitch) * size_t(h));
  // X servers of 24-bit depth keep pixels as 0x00RRGGBB: no conversion needed.
  bool same_layout = surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                     surface->format->format == SDL_PIXELFORMAT_RGB888;
  std::vector<uint32_t> line(size_t(dst.w));
  std::vector<int> source_x(size_t(dst.w));
  // The nearest column to the left, worked out once for all rows. With 720 columns on 960, x = 0,
  // 1, 2, 3 take columns 0, 0, 1, 2, and the last, 959, takes 719, so the index stays in range.
  for (int x = 0; x < dst.w; ++x) source_x[size_t(x)] = x * shown_.width / dst.w;
  std::vector<SDL_Rect> rects;
  int last_row = -1;
  for (int y = 0; y < dst.h; ++y) {
    int sy = y * shown_.height / dst.h;
    const uint32_t* src = &shown_.argb[size_t(sy * shown_.width)];
    if (!all && !shown_.dirty[size_t(sy)]) continue;
    // When scaling up, neighbouring window rows share a source row, and the scaled line is used
    // again.
    if (sy != last_row) {
      for (int x = 0; x < dst.w; ++x) line[size_t(x)] = src[source_x[size_t(x)]];
      last_row = sy;
    }
    auto* out = static_cast<uint8_t*>(surface->pixels) +
                size_t(dst.y + y) * size_t(surface->pitch) + size_t(dst.x) * 4;
    if (same_layout) {
      std::memcpy(out, line.data(), line.size() * 4);
    } else {
      Sdl().ConvertPixels(dst.w, 1, SDL_PIXELFORMAT_ARGB8888, line.data(), dst.w * 4,
                          surface->format->format, out, surface->pitch);
    }
    // Adjoining rows grow one rectangle, and a skipped row starts another. With 400 rows on 720,
    // dst.y 0 and source rows 0, 1 and 3 dirty, window rows 0 to 3 make one rectangle and rows 6
    // and 7 a second.
    if (!rects.empty() && rects.back().y + rects.back().h == dst.y + y) {
      ++rects.back().h;
    } else {
      rects.push_back({dst.x, dst.y + y, dst.w, 1});
    }
  }
  Sdl().UnlockSurface(surface);
  // An early return above leaves the marks standing, so those rows are drawn by a later Present.
  std::fill(shown_.dirty.begin(), shown_.dirty.end(), false);
  if (all) {
    Sdl().UpdateWindowSurface(window_);
  } else if (!rects.empty()) {
    Sdl().UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
  }
}

// Draws the screen as it is now, not a state from the history, and presents all of it first. The
// result has the size of the window, borders included.
bool SdlWindow::ReadBack(Picture& out) {
  DrawScreen(font_, CaptureScreen(), pc::Now(), shown_);
  Present(true);
  SDL_Surface* surface = Sdl().GetWindowSurface(window_);
  if (!surface) return false;
  out.width = surface->w;
  out.height = surface->h;
  out.argb.resize(size_t(out.width * out.height));
  return Sdl().ConvertPixels(out.width, out.height, surface->format->format, surface->pixels,
                             surface->pitch, SDL_PIXELFORMAT_ARGB8888, out.argb.data(),
                             out.width * 4) == 0;
}

void SdlWindow::SetPaused(bool paused) {
  Sdl().SetWindowTitle(window_, paused ? "qvmod (paused)" : "qvmod");
}

// Returns when the time is up, when a key event has come and the queue is empty, or when the
// display is lost. Other events are handled without ending the wait.
void SdlWindow::Wait(std::chrono::nanoseconds up_to) {
  HostClock::time_point until = HostClock::now() + up_to;
  SDL_Event e;
  bool took_key = false;
  while (true) {
    // Rounded up, so that the last fraction of a millisecond is waited for and not spent polling
    // in a tight loop. At zero or below, events already queued are still taken.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - HostClock::now()).count();
    if (display_lost_) return;
    bool got = left > 0 ? Sdl().WaitEventTimeout(&e, int(left)) : Sdl().PollEvent(&e);
    // Asked after the SDL call, as the loss may come to light during it, and before Handle, which
    // could draw to the lost display.
    if (XServerLost()) {
      // As the window closed: the run ends, and its files are finished.
      display_lost_ = closed_ = true;
      pc::RequestUserBreak();
      return;
    }
    // The SDL wait can end without an event a little before the deadline; then the loop goes round
    // again.
    if (!got) {
      if (took_key || HostClock::now() >= until) return;
      continue;
    }
    Handle(e);
    // Each key event counts, even for a key the PC does not have.
    took_key = took_key || e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
    // With the deadline moved to now, later rounds only poll: a press and release queued together
    // are both handled before the return.
    if (took_key) until = HostClock::now();  // the PC goes on once the queue is empty
  }
}

void SdlWindow::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      closed_ = true;
      pc::RequestUserBreak();
      break;
    case SDL_WINDOWEVENT:
      // SDL usually follows the closing of its last window with SDL_QUIT, so one close may request
      // the user break twice.
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        closed_ = true;
        pc::RequestUserBreak();
      }
      // A resize makes the old window surface invalid. Present fetches the surface anew, and the
      // full draw fills it all, borders too.
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Present(true);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (std::optional<PcKey> key = KeyOfSdlKey(e.key.keysym.scancode, e.key.keysym.sym)) {
        // The release is tested first, so the repeat flag only divides key-down events into first
        // presses and repeats.
        keys_.Event(*key, e.type == SDL_KEYUP ? KeyEventType::kRelease
                          : e.key.repeat      ? KeyEventType::kRepeat
                                              : KeyEventType::kPress);
      }
      break;
    default:
      break;
  }
}

}  // namespace host
