// The PC's screen in the user's terminal: the screens the PC made, each drawn when its
// time is heard.
#pragma once

#include <string>

#include "host/run_outputs.h"
#include "host/screen_history.h"
#include "host/terminal_frame.h"
#include "host/terminal_keys.h"
#include "host/terminal_session.h"

namespace host {

// The VGA blinks characters every 32 frames of its 70 Hz.
constexpr pc::Time kBlinkHalfPeriod = pc::Seconds(32.0 / 70);

// What is drawn for the screen, as it was at virtual time `at`, for a terminal of cols x rows.
TermFrame ScreenFrame(int cols, int rows, const ScreenState& screen, pc::Time at);

class TerminalDisplay final : public Display {
 public:
  explicit TerminalDisplay(TerminalSession& session) : session_(session) {}
  void Refresh() override;
  void Show(pc::Time heard) override;

 private:
  TerminalSession& session_;
  ScreenHistory history_;
  TerminalPainter painter_;
  int cols_ = 80, rows_ = 25;
  std::string out_;
};

}  // namespace host
