/*
 * Draws the PC's VGA screen into an SDL window and turns SDL's events into the PC's keys and user
 * breaks. Refresh has DrawScreen fill picture_, swaps it into shown_ if it differs, and calls
 * Present, which uploads shown_ to a texture and scales that into the window. Events are read in
 * Wait, which hands each to Handle. As shown_ keeps the last drawn picture, an uncovered or
 * resized window is repainted from it without going back to the VGA.
 */
#include "host/sdl_window.h"

#include <SDL.h>

#include <algorithm>

#include "host/terminal_display.h"
#include "host/terminal_frame.h"
#include "platform/vga.h"

namespace host {

namespace {

// Refresh returns early when called again within this time, which caps drawing at about 60
// pictures a second.
constexpr auto kWindowFramePeriod = std::chrono::milliseconds(16);
// The VGA's cursor blinks every 16 frames; it covers scan lines 13 and 14 of a cell.
constexpr pc::Time kCursorHalfPeriod = pc::Seconds(16.0 / 70);
constexpr int kCursorFirstLine = 13, kCursorLastLine = 14;

// Sets the alpha byte to opaque, so that the value fits an ARGB8888 texture as it is: 0xAA5500
// becomes 0xFFAA5500.
uint32_t Argb(pc::DacEntry e) { return 0xFF000000u | ToRgb(e); }

// Keys that share a PC code are told apart by the second value of the PcKey: Home is {0x47, true},
// the keypad's 7 is {0x47}.
struct ScanKey {
  int scancode;
  PcKey key;
};

// SDL's (USB) scan codes and the PC's.
constexpr ScanKey kScanKeys[] = {
    {SDL_SCANCODE_A, {0x1E}}, {SDL_SCANCODE_B, {0x30}}, {SDL_SCANCODE_C, {0x2E}},
    {SDL_SCANCODE_D, {0x20}}, {SDL_SCANCODE_E, {0x12}}, {SDL_SCANCODE_F, {0x21}},
    {SDL_SCANCODE_G, {0x22}}, {SDL_SCANCODE_H, {0x23}}, {SDL_SCANCODE_I, {0x17}},
    {SDL_SCANCODE_J, {0x24}}, {SDL_SCANCODE_K, {0x25}}, {SDL_SCANCODE_L, {0x26}},
    {SDL_SCANCODE_M, {0x32}}, {SDL_SCANCODE_N, {0x31}}, {SDL_SCANCODE_O, {0x18}},
    {SDL_SCANCODE_P, {0x19}}, {SDL_SCANCODE_Q, {0x10}}, {SDL_SCANCODE_R, {0x13}},
    {SDL_SCANCODE_S, {0x1F}}, {SDL_SCANCODE_T, {0x14}}, {SDL_SCANCODE_U, {0x16}},
    {SDL_SCANCODE_V, {0x2F}}, {SDL_SCANCODE_W, {0x11}}, {SDL_SCANCODE_X, {0x2D}},
    {SDL_SCANCODE_Y, {0x15}}, {SDL_SCANCODE_Z, {0x2C}}, {SDL_SCANCODE_1, {0x02}},
    {SDL_SCANCODE_2, {0x03}}, {SDL_SCANCODE_3, {0x04}}, {SDL_SCANCODE_4, {0x05}},
    {SDL_SCANCODE_5, {0x06}}, {SDL_SCANCODE_6, {0x07}}, {SDL_SCANCODE_7, {0x08}},
    {SDL_SCANCODE_8, {0x09}}, {SDL_SCANCODE_9, {0x0A}}, {SDL_SCANCODE_0, {0x0B}},
    {SDL_SCANCODE_RETURN, {0x1C}}, {SDL_SCANCODE_ESCAPE, {0x01}}, {SDL_SCANCODE_BACKSPACE, {0x0E}},
    {SDL_SCANCODE_TAB, {0x0F}}, {SDL_SCANCODE_SPACE, {0x39}}, {SDL_SCANCODE_MINUS, {0x0C}},
    {SDL_SCANCODE_EQUALS, {0x0D}}, {SDL_SCANCODE_LEFTBRACKET, {0x1A}}, {SDL_SCANCODE_RIGHTBRACKET, {0x1B}},
    {SDL_SCANCODE_BACKSLASH, {0x2B}}, {SDL_SCANCODE_NONUSHASH, {0x2B}}, {SDL_SCANCODE_SEMICOLON, {0x27}},
    {SDL_SCANCODE_APOSTROPHE, {0x28}}, {SDL_SCANCODE_GRAVE, {0x29}}, {SDL_SCANCODE_COMMA, {0x33}},
    {SDL_SCANCODE_PERIOD, {0x34}}, {SDL_SCANCODE_SLASH, {0x35}}, {SDL_SCANCODE_CAPSLOCK, {0x3A}},
    {SDL_SCANCODE_F1, {0x3B}}, {SDL_SCANCODE_F2, {0x3C}}, {SDL_SCANCODE_F3, {0x3D}},
    {SDL_SCANCODE_F4, {0x3E}}, {SDL_SCANCODE_F5, {0x3F}}, {SDL_SCANCODE_F6, {0x40}},
    {SDL_SCANCODE_F7, {0x41}}, {SDL_SCANCODE_F8, {0x42}}, {SDL_SCANCODE_F9, {0x43}},
    {SDL_SCANCODE_F10, {0x44}}, {SDL_SCANCODE_F11, {0x57}}, {SDL_SCANCODE_F12, {0x58}},
    {SDL_SCANCODE_SCROLLLOCK, {0x46}}, {SDL_SCANCODE_NUMLOCKCLEAR, {0x45}},
    {SDL_SCANCODE_INSERT, {0x52, true}}, {SDL_SCANCODE_HOME, {0x47, true}}, {SDL_SCANCODE_PAGEUP, {0x49, true}},
    {SDL_SCANCODE_DELETE, {0x53, true}}, {SDL_SCANCODE_END, {0x4F, true}}, {SDL_SCANCODE_PAGEDOWN, {0x51, true}},
    {SDL_SCANCODE_RIGHT, {0x4D, true}}, {SDL_SCANCODE_LEFT, {0x4B, true}}, {SDL_SCANCODE_DOWN, {0x50, true}},
    {SDL_SCANCODE_UP, {0x48, true}}, {SDL_SCANCODE_KP_DIVIDE, {0x35, true}}, {SDL_SCANCODE_KP_MULTIPLY, {0x37}},
    {SDL_SCANCODE_KP_MINUS, {0x4A}}, {SDL_SCANCODE_KP_PLUS, {0x4E}}, {SDL_SCANCODE_KP_ENTER, {0x1C, true}},
    {SDL_SCANCODE_KP_1, {0x4F}}, {SDL_SCANCODE_KP_2, {0x50}}, {SDL_SCANCODE_KP_3, {0x51}},
    {SDL_SCANCODE_KP_4, {0x4B}}, {SDL_SCANCODE_KP_5, {0x4C}}, {SDL_SCANCODE_KP_6, {0x4D}},
    {SDL_SCANCODE_KP_7, {0x47}}, {SDL_SCANCODE_KP_8, {0x48}}, {SDL_SCANCODE_KP_9, {0x49}},
    {SDL_SCANCODE_KP_0, {0x52}}, {SDL_SCANCODE_KP_PERIOD, {0x53}}, {SDL_SCANCODE_LCTRL, {0x1D}},
    {SDL_SCANCODE_LSHIFT, {0x2A}}, {SDL_SCANCODE_LALT, {0x38}}, {SDL_SCANCODE_RCTRL, {0x1D, true}},
    {SDL_SCANCODE_RSHIFT, {0x36}}, {SDL_SCANCODE_RALT, {0x38, true}},
};

void DrawText(const Font& font, pc::Time now, Picture& out) {
  const pc::Vga& vga = pc::TheVga();
  uint32_t colours[16];
  for (uint8_t c = 0; c < 16; ++c) colours[c] = Argb(vga.TextColour(c));
  // Even half periods show blinking text and odd ones hide it: 2.5 half periods divide to 2,
  // shown, and 3.5 to 3, hidden.
  bool blink_on = now / kBlinkHalfPeriod % 2 == 0;
  bool cursor_on = vga.CursorShown() && now / kCursorHalfPeriod % 2 == 0;
  const uint8_t* cells = vga.TextCells();
  out.width = kTextWidth;
  out.height = kTextHeight;
  out.argb.resize(size_t(kTextWidth * kTextHeight));
  for (int row = 0; row < pc::kTextRows; ++row) {
    for (int col = 0; col < pc::kTextColumns; ++col) {
      // A cell is two bytes, the character and then its attribute: with 80 columns, row 1, column
      // 2 is cell 82, at bytes 164 and 165.
      uint8_t code = cells[2 * (row * pc::kTextColumns + col)];
      uint8_t attr = cells[2 * (row * pc::kTextColumns + col) + 1];
      // Bits 4 to 6 are the background, bits 0 to 3 the foreground and bit 7 blinking. 0x9F is
      // colour 15 on colour 1, blinking; in the hidden half the glyph is painted in its own
      // background.
      uint32_t bg = colours[(attr >> 4) & 7];
      uint32_t fg = (attr & 0x80) && !blink_on ? bg : colours[attr & 15];
      // The line-drawing characters reach into the ninth column.
      bool wide = code >= 0xC0 && code <= 0xDF;
      bool cursor = cursor_on && row == vga.CursorRow() && col == vga.CursorCol();
      for (int line = 0; line < kGlyphRows; ++line) {
        uint8_t bits = font.glyphs[code][size_t(line)];
        if (cursor && line >= kCursorFirstLine && line <= kCursorLastLine) bits = 0xFF;
        uint32_t* p = &out.argb[size_t((row * kGlyphRows + line) * kTextWidth + col * kCellWidth)];
        for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80 >> x)) ? fg : bg;
        // The font has only eight columns. The ninth repeats the eighth for line-drawing
        // characters, so that they join up, and for a cursor line, so that it spans the whole
        // cell; elsewhere it is background.
        p[8] = (wide || (cursor && bits == 0xFF)) && (bits & 1) ? fg : bg;
      }
    }
  }
}

}  // namespace

// Any mode but 13h is drawn as text. In mode 13h a pixel is one byte, an index into the DAC; the
// 256 colours are converted once up front, so that each pixel costs just a lookup.
void DrawScreen(const Font& font, pc::Time now, Picture& out) {
  const pc::Vga& vga = pc::TheVga();
  if (vga.Mode() != 0x13) {
    DrawText(font, now, out);
    return;
  }
  uint32_t palette[256];
  for (size_t i = 0; i < 256; ++i) palette[i] = Argb(vga.Dac()[i]);
  out.width = pc::kGraphicsWidth;
  out.height = pc::kGraphicsHeight;
  out.argb.resize(size_t(out.width * out.height));
  const uint8_t* pixels = vga.Pixels();
  for (size_t i = 0; i < out.argb.size(); ++i) out.argb[i] = palette[pixels[i]];
}

// Searches the table from the start. A key that is not in it, such as Pause, gives nothing, and
// Handle then drops the event.
std::optional<PcKey> KeyOfSdlScancode(int scancode) {
  for (const ScanKey& k : kScanKeys) {
    if (k.scancode == scancode) return k.key;
  }
  return std::nullopt;
}

std::unique_ptr<SdlWindow> SdlWindow::Open(const Font& font, std::string& why) {
  // Ctrl-C in the window is a key of the PC, and SIGINT stays the host's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = SDL_GetError();
    return nullptr;
  }
  // From here on the destructor undoes the video initialisation, so the failure path below needs
  // no clean-up of its own.
  std::unique_ptr<SdlWindow> w(new SdlWindow(font));
  w->window_ = SDL_CreateWindow("qvmod", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 960, 720,
                                SDL_WINDOW_RESIZABLE);
  if (w->window_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, 0);
  // A window that failed to open leaves renderer_ null as well, so one test covers both. The
  // reason is copied before w is destroyed, as the SDL calls made then could replace it.
  if (!w->renderer_) {
    why = SDL_GetError();
    return nullptr;
  }
  return w;
}

// The texture belongs to the renderer and the renderer to the window, so they go in that order,
// and the video subsystem last.
SdlWindow::~SdlWindow() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::Refresh() {
  HostClock::time_point wall = HostClock::now();
  if (wall - last_ < kWindowFramePeriod) return;
  // Set before the comparison, so that an unchanged picture uses up its period too.
  last_ = wall;
  DrawScreen(font_, pc::Now(), picture_);
  // The width alone tells the modes apart, 720 against 320.
  if (picture_.width == shown_.width && picture_.argb == shown_.argb) return;
  // Swapping keeps both pixel buffers allocated. The old picture left in picture_ does no harm, as
  // DrawScreen writes every pixel.
  std::swap(picture_, shown_);
  Present();
}

void SdlWindow::Present() {
  // The texture has the size of the PC's picture, not of the window, so it is made anew only when
  // the mode changes that size.
  if (shown_.width != texture_w_ || shown_.height != texture_h_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 shown_.width, shown_.height);
    texture_w_ = shown_.width;
    texture_h_ = shown_.height;
  }
  if (!texture_) return;
  // The last argument is the length of a row in bytes: 2880 for 720 pixels.
  SDL_UpdateTexture(texture_, nullptr, shown_.argb.data(), shown_.width * 4);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  // The largest 4:3 picture the window holds, in its middle.
  SDL_Rect dst{0, 0, std::min(w, h * 4 / 3), std::min(h, w * 3 / 4)};
  // A 1000 x 600 window gets an 800 x 600 picture, with x at (1000 - 800) / 2 = 100 and y at 0.
  dst.x = (w - dst.w) / 2;
  dst.y = (h - dst.h) / 2;
  // The whole window is cleared on every present, which paints the bars beside the picture and
  // leaves nothing of the previous frame there.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

// Draws the screen anew, without Refresh's period and comparison. The result has the size of the
// window's output, bars included, and not that of the PC's picture; false means that SDL could not
// read the pixels.
bool SdlWindow::ReadBack(Picture& out) {
  DrawScreen(font_, pc::Now(), shown_);
  Present();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  out.width = w;
  out.height = h;
  out.argb.resize(size_t(w * h));
  return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out.argb.data(), w * 4) == 0;
}

// Returns when the time is up, or sooner once a key event has come and the queue is empty. Other
// events are handled without ending the wait.
void SdlWindow::Wait(std::chrono::nanoseconds up_to) {
  HostClock::time_point until = HostClock::now() + up_to;
  SDL_Event e;
  bool took_key = false;
  while (true) {
    // Rounded up, so that a remaining 0.4 ms sleeps for 1 ms instead of polling in a tight loop.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - HostClock::now()).count();
    if (!(left > 0 ? SDL_WaitEventTimeout(&e, int(left)) : SDL_PollEvent(&e))) {
      if (took_key || HostClock::now() >= until) return;
      continue;
    }
    Handle(e);
    took_key = took_key || e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
    if (took_key) until = HostClock::now();  // the PC goes on once the queue is empty
  }
}

void SdlWindow::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      pc::RequestUserBreak();
      break;
    case SDL_WINDOWEVENT:
      // SDL also sends SDL_QUIT when the last window is closed, so one click can request the break
      // twice.
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) pc::RequestUserBreak();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // The width is 0 until a first picture has been drawn; before that there is nothing to
        // repaint.
        if (shown_.width) Present();
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // The scan code names the key's position, so the host's keyboard layout plays no part.
      if (std::optional<PcKey> key = KeyOfSdlScancode(e.key.keysym.scancode)) {
        keys_.Event(*key, e.type == SDL_KEYUP ? KeyEventType::kRelease
                          : e.key.repeat     ? KeyEventType::kRepeat
                                             : KeyEventType::kPress);
      }
      break;
    default:
      break;
  }
}

}  // namespace host
