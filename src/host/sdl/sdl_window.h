// The PC in an SDL2 window: the text screen in the 9 x 16 cells of the VGA, mode 13h
// scaled to 4:3, the keys as make and break codes, and closing the window as the user break.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/base/run_outputs.h"
#include "host/keys/live_keys.h"
#include "host/screen/console_font.h"
#include "host/screen/screen_history.h"
#include "host/screen/screen_picture.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace host {

// The key of an SDL scan code; nothing for keys the PC does not have.
std::optional<PcKey> KeyOfSdlScancode(int scancode);
// The key of an SDL key event: as its scan code, but the main keyboard's +, = and - are the
// keypad's, which the play loop reads, as a laptop has no keypad.
std::optional<PcKey> KeyOfSdlKey(int scancode, int keycode);

// Whether SDL's video driver shows nothing to anyone (offscreen, dummy), which SDL falls
// back to without a display; accepted when SDL_VIDEODRIVER (may be null) asks for it.
bool InvisibleVideoDriver(const char* driver, const char* asked);

class SdlWindow final : public Display, public KeySource {
 public:
  // Null, with a reason, when no window opens.
  static std::unique_ptr<SdlWindow> Open(const Font& font, std::string& why);
  ~SdlWindow() override;

  void Refresh() override;
  void Show(pc::Time heard) override;
  void Wait(std::chrono::nanoseconds up_to) override;
  void SetPaused(bool paused) override;
  void SetHostControl(HostControl* control) { keys_.SetHost(control); }
  // The window's pixels as last presented, for tests.
  bool ReadBack(Picture& out);
  // True once the user has closed the window, or its display has gone.
  bool Closed() const { return closed_; }
  bool DisplayLost() const { return display_lost_; }

 private:
  explicit SdlWindow(const Font& font) : font_(font) {}
  // Scales the dirty rows of shown_ (or all of them) into the window and shows just those.
  void Present(bool all);
  void Handle(const ::SDL_Event& e);

  const Font& font_;
  SDL_Window* window_ = nullptr;
  ScreenHistory history_;
  Picture shown_;
  bool closed_ = false;
  bool display_lost_ = false;
  LiveKeys keys_;
};

}  // namespace host
