// Closing a window as a window manager does when the user clicks its close button.
#pragma once

#include <string>

namespace testsupport {

// Sends WM_DELETE_WINDOW to window (an X window id) on display; false when it cannot, or
// when this build has no Xlib.
bool AskWindowToClose(const std::string& display, unsigned long window);

}  // namespace testsupport
