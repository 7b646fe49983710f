// The user's terminal while the PC runs on it: raw input, the alternate screen, the
// kitty keyboard flags and the cursor, restored on every way out: the end of the run,
// SIGHUP, every signal that ends the process, and SIGTSTP (taken back at SIGCONT).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/base/last_words.h"
#include "host/keys/terminal_keys.h"

namespace host {

class TerminalSession {
 public:
  TerminalSession() = default;
  ~TerminalSession() { Close(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Takes over the terminal; false when in_fd or out_fd is not one. Asks whether the
  // terminal speaks the kitty keyboard protocol and turns it on if so, and whether it
  // keeps 24-bit colours.
  bool Open(int in_fd, int out_fd);
  // Gives the terminal back as it was. Safe to call more than once.
  void Close();

  // False once the terminal has been given back, by Close or by a signal.
  bool Active() const;
  // Reads from here never wait; poll it first.
  int ReadFd() const { return read_fd_ >= 0 ? read_fd_ : in_fd_; }
  int OutFd() const { return out_fd_; }
  bool Kitty() const { return kitty_; }
  bool DirectColour() const { return direct_colour_; }
  // Keys typed while the start-up question was out, for the keyboard to take.
  std::vector<TerminalInput> TakeEarlyInput() { return std::move(early_input_); }

  bool Size(int& cols, int& rows) const;
  // True once after a resize or a resume: the terminal must be drawn anew.
  bool TakeRedraw();

  // Sends text without waiting: what the terminal does not take now is kept, and sent
  // first by the next CatchUp; while something is kept, text is dropped.
  void Write(const std::string& text);
  // Sends what was kept; true once the terminal has taken all of it. While it is behind the
  // display draws nothing. What is kept is never lost, so once the terminal has taken it
  // it shows the last frame written and the next one needs only what changed since.
  bool CatchUp();

 private:
  // Sends what is kept without waiting; true when all of it has gone.
  bool SendKept();

  int in_fd_ = -1, out_fd_ = -1;
  // The terminal opened anew, not to block: in_fd_ and out_fd_ are the shell's too.
  int read_fd_ = -1, write_fd_ = -1;
  std::string kept_;
  bool kitty_ = false;
  bool direct_colour_ = false;
  std::vector<TerminalInput> early_input_;
  std::unique_ptr<LastWord> last_word_;
};

}  // namespace host
