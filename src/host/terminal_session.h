// The user's terminal while the PC runs on it: raw input, the alternate screen, the
// kitty keyboard flags and the cursor, restored on every way out: the end of the run,
// SIGHUP, a crash, and SIGTSTP (taken back at SIGCONT).
#pragma once

#include <utility>
#include <vector>

#include "host/terminal_keys.h"

namespace host {

class TerminalSession {
 public:
  TerminalSession() = default;
  ~TerminalSession() { Close(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Takes over the terminal; false when in_fd or out_fd is not one. Asks whether the
  // terminal speaks the kitty keyboard protocol and turns it on if so.
  bool Open(int in_fd, int out_fd);
  // Gives the terminal back as it was. Safe to call more than once.
  void Close();

  // False once the terminal has been given back, by Close or by a signal.
  bool Active() const;
  int InFd() const { return in_fd_; }
  int OutFd() const { return out_fd_; }
  bool Kitty() const { return kitty_; }
  // Keys typed while the start-up question was out, for the keyboard to take.
  std::vector<TerminalInput> TakeEarlyInput() { return std::move(early_input_); }

  bool Size(int& cols, int& rows) const;
  // True once after a resize or a resume: the terminal must be drawn anew.
  bool TakeRedraw();

  // Writes all of text, however the terminal takes it.
  void Write(const std::string& text) const;

 private:
  int in_fd_ = -1, out_fd_ = -1;
  bool kitty_ = false;
  std::vector<TerminalInput> early_input_;
};

}  // namespace host
