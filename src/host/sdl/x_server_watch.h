// The X server under a window may go away (killed, or its session ended). Xlib would then
// end the process at once; watched, its loss is taken as the window closed instead.
#pragma once

struct SDL_Window;

namespace host {

// Watches the X connection of window; does nothing for a window that is not on X, or
// when the X library is too old to give its connection back.
void WatchXServer(SDL_Window* window);
// True once a watched X server has gone.
bool XServerLost();

}  // namespace host
