// The PC's screen in the user's terminal: the screens the PC made, each drawn when its
// time is heard.
#pragma once

#include <functional>
#include <string>

#include "host/base/run_outputs.h"
#include "host/keys/terminal_keys.h"
#include "host/screen/screen_history.h"
#include "host/screen/terminal_frame.h"
#include "host/terminal/terminal_session.h"

namespace host {

// The text screen's 25th row, the status line, is the one a terminal of 24 rows leaves out;
// its text goes to the terminal's title.
constexpr int kStatusRow = 24;
constexpr int kTextMinRows = kStatusRow;
// The VGA views scale down to this.
constexpr int kGraphicsMinCols = 40, kGraphicsMinRows = 12;

// What is drawn for the screen, as it was at virtual time `at`, for a terminal of cols x rows.
TermFrame ScreenFrame(int cols, int rows, const ScreenState& screen, pc::Time at);

class TerminalDisplay final : public Display {
 public:
  // What title_note gives is added to the title, for what the user should know while
  // playing; it is asked at every frame.
  using TitleNote = std::function<std::string()>;
  TerminalDisplay(TerminalSession& session, ColourDepth depth, TitleNote title_note);
  void Refresh() override;
  void Show(pc::Time heard) override;
  void SetPaused(bool paused) override;

 private:
  TerminalSession& session_;
  TitleNote title_note_;
  bool paused_ = false;
  ScreenHistory history_;
  TerminalPainter painter_;
  int cols_ = 80, rows_ = 25;
  std::string out_;
  // What was last painted, so that the same again costs nothing.
  bool painted_ = false;
  ScreenState painted_screen_;
  bool painted_blink_ = false;
  std::string painted_note_;
};

}  // namespace host
