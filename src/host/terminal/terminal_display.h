// The PC's screen in the user's terminal, redrawn at most 30 times a second, and at the
// first refresh after a key.
#pragma once

#include <string>

#include "host/run/run_outputs.h"
#include "host/screen/terminal_frame.h"
#include "host/keys/terminal_keys.h"
#include "host/terminal/terminal_session.h"

namespace host {

// What is drawn for the PC's screen as it is now, for a terminal of cols x rows.
TermFrame ScreenFrame(int cols, int rows, pc::Time now);

class TerminalDisplay final : public Display {
 public:
  explicit TerminalDisplay(TerminalSession& session) : session_(session) {}
  void Refresh() override;

 private:
  TerminalSession& session_;
  TerminalPainter painter_;
  HostClock::time_point last_{};
  int cols_ = 80, rows_ = 25;
  std::string out_;
};

}  // namespace host
