/*
 * Waits for terminal input, decodes it and passes the resulting keys on, returning early when
 * there are some. The session must be open before the keyboard is built, since its kitty flag and
 * early keys are read once, in the constructor.
 */
#include "host/terminal/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/clock.h"

namespace host {

TerminalKeyboard::TerminalKeyboard(TerminalSession& session) : session_(session) {
  decoder_.SetKitty(session.Kitty());
  early_ = session.TakeEarlyInput();
}

void TerminalKeyboard::Wait(std::chrono::nanoseconds up_to) {
  if (!early_.empty()) {
    Take(early_);
    early_.clear();
  }
  HostClock::time_point until = HostClock::now() + up_to;
  std::vector<TerminalInput> inputs;
  while (true) {
    HostClock::time_point now = HostClock::now();
    HostClock::time_point wake = until;
    // Wake for the decoder's own deadline too, so that Expire runs in time.
    if (auto esc = decoder_.Deadline()) wake = std::min(wake, *esc);
    // Rounded up: 0.4 ms cut to 0 would make the loop spin until the time is reached.
    int ms = int(
        std::chrono::ceil<std::chrono::milliseconds>(std::max(wake - now, HostClock::duration(0)))
            .count());
    // poll ignores a negative descriptor and just sleeps out the timeout.
    pollfd p{input_gone_ ? -1 : session_.ReadFd(), POLLIN, 0};
    int ready = poll(&p, 1, ms);
    now = HostClock::now();
    if (ready > 0 && (p.revents & POLLIN)) {
      char buf[512];
      ssize_t n = read(session_.ReadFd(), buf, sizeof buf);
      if (n > 0) decoder_.Feed(std::string_view(buf, size_t(n)), now, inputs);
      if (n == 0) input_gone_ = true;
    } else if (ready > 0) {
      input_gone_ = true;  // hung up: from now on waiting is sleeping
    }
    decoder_.Expire(now, inputs);
    if (!inputs.empty()) {
      Take(inputs);
      inputs.clear();
      return;  // the PC goes on at once, so that a key acts without delay
    }
    if (ready < 0 && errno != EINTR) return;
    // Tested after the poll, so a wait of zero still looks for input once.
    if (now >= until) return;
  }
}

void TerminalKeyboard::Take(const std::vector<TerminalInput>& inputs) {
  for (const TerminalInput& in : inputs) {
    if (in.kind == TerminalInput::kUserBreak) pc::RequestUserBreak();
    keys_.Take(in, decoder_.Kitty());
  }
}

}  // namespace host
