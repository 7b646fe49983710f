// The PC's screen in the user's terminal, redrawn at most 30 times a second, and at the
// first refresh after a key.
#pragma once

#include <string>

#include "host/run/run_outputs.h"
#include "host/screen/terminal_frame.h"
#include "host/keys/terminal_keys.h"
#include "host/terminal/terminal_session.h"

namespace host {

// The text screen's 25th row, the status line, is the one a terminal of 24 rows leaves out;
// its text goes to the terminal's title.
constexpr int kStatusRow = 24;
constexpr int kTextMinRows = kStatusRow;
// The VGA views scale down to this.
constexpr int kGraphicsMinCols = 40, kGraphicsMinRows = 12;

// What is drawn for the PC's screen as it is now, for a terminal of cols x rows.
TermFrame ScreenFrame(int cols, int rows, pc::Time now);

class TerminalDisplay final : public Display {
 public:
  // title_note is added to every title, for what the user should know while playing.
  TerminalDisplay(TerminalSession& session, ColourDepth depth, std::string title_note);
  void Refresh() override;

 private:
  TerminalSession& session_;
  std::string title_note_;
  TerminalPainter painter_;
  HostClock::time_point last_{};
  int cols_ = 80, rows_ = 25;
  std::string out_;
};

}  // namespace host
