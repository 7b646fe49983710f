/*
 * Builds the WM_PROTOCOLS client message itself and sends it over a connection opened for this one
 * call.
 */
#include "x_close.h"

#if QVMOD_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace testsupport {

bool AskWindowToClose(const std::string& display, unsigned long window) {
#if QVMOD_HAVE_X11
  ::Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
  // XSendEvent may only queue the event; closing the connection flushes it.
  XCloseDisplay(d);
  return sent;
#else
  (void)display;
  (void)window;
  return false;
#endif
}

}  // namespace testsupport
