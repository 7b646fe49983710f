// The PC in an SDL2 window: the text screen in the 9 x 16 cells of the VGA, mode 13h
// scaled to 4:3, the keys as make and break codes, and closing the window as the user break.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/live_keys.h"
#include "host/realtime_pacer.h"
#include "host/run_outputs.h"
#include "host/screen_history.h"
#include "host/sdl_font.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace host {

constexpr int kCellWidth = 9;
constexpr int kTextWidth = 80 * kCellWidth;    // 720
constexpr int kTextHeight = 25 * kGlyphRows;  // 400

// The PC's screen as pixels (0xAARRGGBB): 720 x 400 in text mode, 320 x 200 in mode 13h.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  std::vector<bool> dirty;  // rows drawn anew since the window last showed them

  // What the pixels were drawn from, so that a redraw touches only what changed.
  uint8_t mode = 0xFF;
  std::vector<uint8_t> source;
  bool blink_on = false, cursor_on = false;
  int cursor_col = -1, cursor_row = -1;
};
// Brings out up to the screen as it was at virtual time `at`, marking the rows that changed.
void DrawScreen(const Font& font, const ScreenState& screen, pc::Time at, Picture& out);

// The key of an SDL scan code; nothing for keys the PC does not have.
std::optional<PcKey> KeyOfSdlScancode(int scancode);

class SdlWindow final : public Display, public KeySource {
 public:
  // Null, with a reason, when no window opens.
  static std::unique_ptr<SdlWindow> Open(const Font& font, std::string& why);
  ~SdlWindow() override;

  void Refresh() override;
  void Show(pc::Time heard) override;
  void Wait(std::chrono::nanoseconds up_to) override;
  // The window's pixels as last presented, for tests.
  bool ReadBack(Picture& out);

 private:
  explicit SdlWindow(const Font& font) : font_(font) {}
  // Scales the dirty rows of shown_ (or all of them) into the window and shows just those.
  void Present(bool all);
  void Handle(const ::SDL_Event& e);

  const Font& font_;
  SDL_Window* window_ = nullptr;
  ScreenHistory history_;
  Picture shown_;
  LiveKeys keys_;
};

}  // namespace host
