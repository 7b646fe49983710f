/*
 * Draws the first four channels' Scope samples as traces of 80 points, whenever FrameDue says a
 * frame is due. SetUpScopeView has to come first, as it sets the mode, the frame rate and
 * ScopeCapture.
 */
#include "main/scope_view.h"

#include <cstdint>
#include <cstring>

#include "graphics/frame_limiter.h"
#include "graphics/vga_mode.h"
#include "graphics/vga_screen.h"
#include "main/view_resources.h"
#include "player/player_state.h"
#include "util/int1c.h"

namespace {

// Trace origins of channels 0 to 3.
constexpr int16_t TraceOrigin[4][2] = {{220, 50}, {20, 50}, {20, 150}, {220, 150}};
constexpr uint8_t TraceColour = 15;

}  // namespace

void SetUpScopeView() {
  RestoreInt1C();  // the banner writes to the text screen
  SetFrameRate(16);
  SetGraphicsMode(GraphicsMode);
  ActivePalette = ScopesPalette;
  SetPalette();
  CopyPicture(ScopesPicture);
  ShowVirtualScreen(VirtualScreen);
  ScopeCapture = 1;
}

void DrawScopes() {
  if (!FrameDue) return;
  for (int c = 0; c < 4; ++c) {
    const int16_t x0 = TraceOrigin[c][0];
    const int16_t y0 = TraceOrigin[c][1];
    const auto* S = ChannelState[c].Scope;
    DrawLine(x0, int16_t(y0 - 32), x0, int16_t(y0 + 32), 0);
    for (int16_t j = 1; j < 80; ++j) {
      // The old trace is wiped a column at a time, just ahead of the new segment. A signed sample
      // over 4 lies between -32 and 31, so the trace stays inside the wiped height.
      DrawLine(int16_t(x0 + j), int16_t(y0 - 32), int16_t(x0 + j), int16_t(y0 + 32), 0);
      DrawLine(int16_t(x0 + j - 1), int16_t(y0 + int8_t(S[j - 1]) / 4), int16_t(x0 + j),
               int16_t(y0 + int8_t(S[j]) / 4), TraceColour);
    }
  }
  FrameDue = 0;
}
