/*
 * Checks the SDL window of the emulated PC in both directions: screen memory to pixels, and SDL
 * events to keyboard controller bytes. The first fixture loads the font and boots the machine, and
 * its tests draw captured screens into a Picture without a window. The derived fixture opens a
 * real SdlWindow on SDL's dummy driver, reads its rendering back, and pushes events that take
 * effect when Wait runs. Interrupts stay disabled, so scan codes remain in the controller until a
 * test fetches them. The remaining tests call the key mapping and the driver choice directly.
 */
#if QVMOD_HAVE_SDL
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "host/options/options.h"
#include "host/screen/console_font.h"
#include "host/screen/terminal_frame.h"
#include "host/sdl/sdl_window.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/devices/vga.h"

namespace host {
namespace {

std::string DefaultFont() { return Options{}.font_path; }

class SdlWindowTest : public ::testing::Test {
 protected:
  // The skip and a failed assertion leave only this function, so a derived SetUp goes on running
  // after it and has to check for itself.
  void SetUp() override {
    if (!std::filesystem::exists(DefaultFont()))
      GTEST_SKIP() << "skipped: no font " << DefaultFont();
    std::string error;
    ASSERT_TRUE(LoadFont(DefaultFont(), font_, error)) << error;
    pc::Boot(pc::MachineSettings{});
    pc::DisableInterrupts();  // the keys stay at the controller for the test to read
  }

  void SetMode(uint8_t mode) {
    pc::Regs r;
    r.ah = 0x00;
    r.al = mode;
    pc::Intr(0x10, r);
  }
  void PutCell(int col, int row, uint8_t code, uint8_t attr) {
    pc::PokeB(pc::FarPtr{uint16_t(2 * (row * 80 + col)), 0xB800}, code);
    pc::PokeB(pc::FarPtr{uint16_t(2 * (row * 80 + col) + 1), 0xB800}, attr);
  }
  // Adds the opaque alpha byte, so that the result can be compared with a Picture's pixels as a
  // whole.
  uint32_t Colour(uint8_t c) { return 0xFF000000u | ToRgb(pc::TheVga().TextColour(c)); }

  Font font_;
};

TEST_F(SdlWindowTest, FontHasTheCodePagesGlyphs) {
  for (int line = 0; line < kGlyphRows; ++line)
    EXPECT_EQ(font_.glyphs[0xDB][size_t(line)], 0xFF);  // full block
  EXPECT_EQ(font_.glyphs[0xDC][2], 0x00);               // lower half block
  EXPECT_EQ(font_.glyphs[0xDC][12], 0xFF);
  EXPECT_NE(font_.glyphs['A'], font_.glyphs['B']);
  for (int line = 0; line < kGlyphRows; ++line) EXPECT_EQ(font_.glyphs[' '][size_t(line)], 0);

  Font bad;
  std::string error;
  EXPECT_FALSE(LoadFont("/nonexistent.psf", bad, error));
  EXPECT_NE(error.find("/nonexistent.psf"), std::string::npos);
}

// 80 columns of 9 dots and 25 rows of 16 lines make 720 x 400. The font has only 8 dots a line:
// codes C0h to DFh repeat the eighth in the ninth, others show the background there. Column n
// starts at x = 9n, so 9n + 8 is its ninth dot.
TEST_F(SdlWindowTest, TextCellsAreNineDotsWideWithLineCharactersReachingTheNinth) {
  PutCell(0, 0, 0xC4, 0x1E);  // ─, yellow on blue
  PutCell(1, 0, 0xDB, 0x1E);  // █ lies in C0h..DFh too
  PutCell(2, 0, 0xB1, 0x1E);  // ▒ does not
  PutCell(3, 0, 'X', 0x9E);   // blinking
  Picture p;
  DrawScreen(font_, CaptureScreen(), 0, p);
  ASSERT_EQ(p.width, 720);
  ASSERT_EQ(p.height, 400);
  auto at = [&](int x, int y) { return p.argb[size_t(y * p.width + x)]; };
  // The line holding the dash depends on the font, so it is searched for; the search needs a line
  // of the glyph with all eight dots set.
  int dash_line = 0;
  while (font_.glyphs[0xC4][size_t(dash_line)] != 0xFF) ++dash_line;
  EXPECT_EQ(at(7, dash_line), Colour(14));
  EXPECT_EQ(at(8, dash_line), Colour(14));
  EXPECT_EQ(at(9 + 8, 5), Colour(14));
  EXPECT_EQ(at(18 + 8, 5), Colour(1));
  EXPECT_EQ(at(18 + 7, 5), (font_.glyphs[0xB1][5] & 1) ? Colour(14) : Colour(1));

  // Counts the yellow dots of column 3, x from 27 to 35. Its attribute 9Eh is the blink bit,
  // background 1 and foreground 14, so in the off phase none may remain.
  auto lit = [&](const Picture& q) {
    int n = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 27; x < 36; ++x) n += q.argb[size_t(y * q.width + x)] == Colour(14);
    }
    return n;
  };
  EXPECT_GT(lit(p), 0);
  Picture off;
  DrawScreen(font_, CaptureScreen(), pc::Seconds(0.5), off);  // in the blink's off phase
  EXPECT_EQ(lit(off), 0);
}

// A redraw that touches only what changed ends as a fresh drawing does, and marks the rows.
TEST_F(SdlWindowTest, RedrawingOnlyTheChangesGivesTheWholePicture) {
  Picture kept;
  DrawScreen(font_, CaptureScreen(), 0, kept);
  std::fill(kept.dirty.begin(), kept.dirty.end(), false);
  // Draws the same screen over the kept picture and into an empty one, which has nothing to reuse
  // and is therefore drawn in full.
  auto same_as_fresh = [&](pc::Time now) {
    Picture fresh;
    DrawScreen(font_, CaptureScreen(), now, kept);
    DrawScreen(font_, CaptureScreen(), now, fresh);
    return kept.argb == fresh.argb;
  };
  PutCell(5, 2, 'Z', 0x9F);
  EXPECT_TRUE(same_as_fresh(0));
  EXPECT_TRUE(kept.dirty[2 * 16 + 7]);
  EXPECT_FALSE(kept.dirty[3 * 16]);
  EXPECT_TRUE(same_as_fresh(pc::Seconds(0.5)));  // the blink's off phase
  pc::Regs r;
  r.ah = 0x02;
  r.bh = 0;
  r.dh = 10;
  r.dl = 40;
  pc::Intr(0x10, r);  // the cursor moves
  EXPECT_TRUE(same_as_fresh(pc::Seconds(1.0)));
  SetMode(0x13);
  pc::PokeB(pc::FarPtr{uint16_t(50 * 320 + 7), 0xA000}, 9);
  EXPECT_TRUE(same_as_fresh(pc::Seconds(1.0)));
  // The marks are cleared so that only the next pixel's change is counted: in mode 13h one pixel
  // marks one line.
  std::fill(kept.dirty.begin(), kept.dirty.end(), false);
  pc::PokeB(pc::FarPtr{uint16_t(60 * 320 + 7), 0xA000}, 9);
  EXPECT_TRUE(same_as_fresh(pc::Seconds(1.0)));
  EXPECT_EQ(std::count(kept.dirty.begin(), kept.dirty.end(), true), 1);
}

class SdlWindowShown : public SdlWindowTest {
 protected:
  void SetUp() override {
    SdlWindowTest::SetUp();
    // A skip in the base SetUp returns only from there; without this check the window would be
    // opened with no font loaded.
    if (IsSkipped()) return;
    // SDL reads the variable when its video starts, so it must be set before Open.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string why;
    window_ = SdlWindow::Open(font_, why);
    ASSERT_TRUE(window_) << why;
  }
  // Bit 0 of port 64h says that a byte is waiting, and reading port 60h takes it, so a second call
  // returns only what has come since.
  std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> bytes;
    pc::KeyboardController& kbc = pc::TheKeyboardController();
    while (kbc.In8(0x64) & 1) bytes.push_back(kbc.In8(0x60));
    return bytes;
  }
  // Only queues the event; nothing reaches the controller until the window's Wait handles it.
  void Key(SDL_Scancode code, bool down, bool repeat = false, SDL_Keycode sym = SDLK_UNKNOWN) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  }
  std::unique_ptr<SdlWindow> window_;
};

TEST_F(SdlWindowShown, RendersTextAndMode13hAtFourToThree) {
  PutCell(0, 0, 0xDB, 0x0C);  // a light red block in the corner
  Picture shot;
  ASSERT_TRUE(window_->ReadBack(shot)) << SDL_GetError();
  ASSERT_EQ(shot.width, 960);
  ASSERT_EQ(shot.height, 720);
  auto at = [&](int x, int y) { return shot.argb[size_t(y * shot.width + x)] | 0xFF000000u; };
  // The scale is 4/3 across and 1.8 down, so a 9 x 16 cell covers 12 x 28.8 pixels: (5, 10) lies
  // in the block, (14, 30) in the cell diagonally below it.
  EXPECT_EQ(at(5, 10), Colour(12));  // 720 x 400 stretched to 960 x 720
  EXPECT_EQ(at(14, 30), Colour(0));

  SetMode(0x13);
  pc::PokeB(pc::FarPtr{uint16_t(199 * 320 + 319), 0xA000}, 4);
  for (int x = 0; x < 320; ++x) pc::PokeB(pc::FarPtr{uint16_t(100 * 320 + x), 0xA000}, 1);
  uint32_t blue = 0xFF000000u | ToRgb(pc::TheVga().Dac()[1]);
  uint32_t red = 0xFF000000u | ToRgb(pc::TheVga().Dac()[4]);
  ASSERT_TRUE(window_->ReadBack(shot));
  EXPECT_EQ(at(959, 719), red);  // each pixel 3 x 3.6
  EXPECT_EQ(at(957, 717), red);
  EXPECT_EQ(at(956, 716), 0xFF000000u);
  EXPECT_EQ(at(480, 361), blue);
  EXPECT_EQ(at(480, 365), 0xFF000000u);
}

TEST_F(SdlWindowShown, KeysBecomeMakeAndBreakCodes) {
  Key(SDL_SCANCODE_PAGEDOWN, true);
  Key(SDL_SCANCODE_PAGEDOWN, true, true);
  Key(SDL_SCANCODE_PAGEDOWN, false);
  Key(SDL_SCANCODE_KP_PLUS, true);
  Key(SDL_SCANCODE_LCTRL, true);
  Key(SDL_SCANCODE_C, true);  // an ordinary key in the window
  Key(SDL_SCANCODE_RALT, true);
  window_->Wait(std::chrono::milliseconds(0));
  // The repeat sends Page Down's make code E0 51 a second time, but its release is still held back
  // although it was queued before the later keys.
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0xE0, 0x51, 0xE0, 0x51, 0x4E, 0x1D, 0x2E, 0xE0, 0x38}));
  // The quick release reaches the PC once the press has been there long enough to act.
  pc::WaitUntil(pc::Now() + kMadeUpBreak);
  // The break code is the make code with the top bit set, 51h becoming D1h. Ctrl and C together
  // were passed on as keys and did not end the run.
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0xE0, 0xD1}));
  EXPECT_FALSE(pc::UserBreakRequested());
}

// A laptop has no keypad: the main keyboard's +/= and - are the keypad's, by the key's
// character, so that a layout that moves them moves them too.
TEST(SdlKeys, MainKeyboardPlusAndMinusAreTheKeypads) {
  struct Case {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    PcKey key;
  };
  // The character wins over the position only for plus, equals and minus. The last two cases keep
  // the code of their position: a left bracket is 1Ah, and the minus key typing a question mark is
  // 0Ch.
  for (const Case& c :
       {Case{SDL_SCANCODE_EQUALS, SDLK_EQUALS, pc_keys::kKpPlus},
        Case{SDL_SCANCODE_RIGHTBRACKET, SDLK_PLUS, pc_keys::kKpPlus},  // a German layout's +
        Case{SDL_SCANCODE_MINUS, SDLK_MINUS, pc_keys::kKpMinus},
        Case{SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, pc_keys::kKpPlus},
        Case{SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, PcKey{0x1A}},
        Case{SDL_SCANCODE_MINUS, SDLK_QUESTION, PcKey{0x0C}}}) {
    EXPECT_EQ(KeyOfSdlKey(c.scancode, c.sym), c.key) << SDL_GetScancodeName(c.scancode);
  }
}

TEST_F(SdlWindowShown, EqualsKeyActsAsKeypadPlus) {
  Key(SDL_SCANCODE_EQUALS, true, false, SDLK_EQUALS);
  window_->Wait(std::chrono::milliseconds(0));
  EXPECT_EQ(Bytes(), std::vector<uint8_t>{0x4E});
}

TEST_F(SdlWindowShown, ClosingTheWindowIsTheUserBreak) {
  EXPECT_FALSE(window_->Closed());
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  window_->Wait(std::chrono::milliseconds(0));
  EXPECT_TRUE(pc::UserBreakRequested());
  EXPECT_TRUE(window_->Closed());
  pc::ResetClock();
}

// The dummy and offscreen drivers count as invisible unless that very driver was asked for: asking
// for x11 and getting offscreen still does. No driver at all does not count as invisible.
TEST(SdlVideoDriver, OnesThatShowNothingAreTakenOnlyWhenAskedFor) {
  struct Case {
    const char* driver;
    const char* asked;
    bool invisible;
  };
  for (const Case& c : {Case{"x11", nullptr, false}, Case{"wayland", nullptr, false},
                        Case{"offscreen", nullptr, true}, Case{"dummy", nullptr, true},
                        Case{"dummy", "dummy", false}, Case{"offscreen", "x11", true},
                        Case{"offscreen", "offscreen", false}, Case{nullptr, nullptr, false}}) {
    EXPECT_EQ(InvisibleVideoDriver(c.driver, c.asked), c.invisible)
        << (c.driver ? c.driver : "(none)") << " asked " << (c.asked ? c.asked : "(nothing)");
  }
}

}  // namespace
}  // namespace host
#endif
