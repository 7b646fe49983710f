/*
 * Switches the user's terminal to raw input and the alternate screen, and gives it back on exit,
 * on Close or from a signal handler. Handlers cannot reach the session object, so what they need
 * lies in g_saved, g_active and g_redraw, which makes the takeover one per process. Open fills
 * g_saved, installs the handlers, takes over and then questions the terminal. After that, frames
 * go out through Write and CatchUp, which hold back whatever the terminal has not yet taken.
 */
#include "host/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/core/clock.h"

namespace host {

namespace {

// The title is pushed on the terminal's title stack and taken back from it on leaving.
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[22;0t";
constexpr char kKittyOn[] = "\x1b[>11u";  // disambiguate, event types, all keys as escapes
constexpr char kKittyOff[] = "\x1b[<u";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l\x1b[23;0t";
constexpr char kKittyQuestion[] = "\x1b[?u";
constexpr char kAttributesQuestion[] = "\x1b[c";  // answered by all, so asked last
// The longest that a terminal which gives no answer can delay the start.
constexpr int kAnswerWaitMs = 500;

// What the signal handlers need: plain data, set before they are installed.
struct Saved {
  int in_fd = -1, out_fd = -1;
  termios original{}, raw{};
  bool kitty = false;
};
Saved g_saved;
std::atomic<bool> g_active{false};
std::atomic<bool> g_redraw{false};

constexpr int kSessionSignals[] = {SIGTSTP, SIGCONT, SIGWINCH, SIGHUP};
struct sigaction g_previous[std::size(kSessionSignals)];

// Carries on after partial writes and interruptions; any other error drops the rest without a
// report.
void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= size_t(w);
  }
}

void WriteText(int fd, const char* text) { WriteAll(fd, text, std::strlen(text)); }

// Both only use what is safe in a signal handler.
void Restore() {
  // Kitty keeps separate keyboard flags for the main and alternate screens, so they are popped
  // before leaving the one they were pushed on.
  if (g_saved.kitty) WriteText(g_saved.out_fd, kKittyOff);
  WriteText(g_saved.out_fd, kLeaveScreen);
  // TCSAFLUSH also discards unread input, so leftover keys do not reach the shell.
  tcsetattr(g_saved.in_fd, TCSAFLUSH, &g_saved.original);
}

void TakeOver() {
  tcsetattr(g_saved.in_fd, TCSAFLUSH, &g_saved.raw);
  WriteText(g_saved.out_fd, kEnterScreen);
  if (g_saved.kitty) WriteText(g_saved.out_fd, kKittyOn);
}

void OnSignal(int sig) {
  // The writes below can change errno between a failed call in the interrupted code and its test
  // there.
  int saved_errno = errno;
  bool active = g_active.load();
  switch (sig) {
    case SIGWINCH:
      g_redraw = true;
      break;
    case SIGTSTP:
      if (active) Restore();
      // SIGTSTP is caught here, so the actual stop needs SIGSTOP. g_active stays true, which tells
      // SIGCONT to take the terminal over again.
      raise(SIGSTOP);
      break;
    case SIGCONT:
      if (active) TakeOver();
      g_redraw = true;
      break;
    case SIGHUP:
      if (active) Restore();
      // Cleared so that the exit handler and Close do not restore a second time.
      g_active = false;
      pc::RequestUserBreak();
      break;
  }
  errno = saved_errno;
}

void RestoreAtExit() {
  // Close, the exit handler and the last word all come here; the exchange lets only the first of
  // them restore.
  if (g_active.exchange(false)) Restore();
}

void RestoreAtLastWord(void*) { RestoreAtExit(); }

}  // namespace

bool TerminalSession::Open(int in_fd, int out_fd) {
  if (g_active || !isatty(in_fd) || !isatty(out_fd)) return false;
  termios original{};
  if (tcgetattr(in_fd, &original) != 0) return false;
  g_saved.in_fd = in_fd_ = in_fd;
  g_saved.out_fd = out_fd_ = out_fd;
  g_saved.original = original;
  termios raw = original;
  // Ctrl-C and Ctrl-Z keep their signals; everything else comes as typed.
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  // A read waits for a byte, as the shell's own do: after a SIGKILL, which nothing can
  // restore, the shell still reads its terminal instead of taking end of file. Our reads
  // do not wait: their descriptor is non-blocking.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_saved.raw = raw;
  g_saved.kitty = false;

  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(RestoreAtExit);
    at_exit_registered = true;
  }
  last_word_ = std::make_unique<LastWord>(RestoreAtLastWord, nullptr);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kSessionSignals); ++i) {
    // SIGTSTP and SIGHUP go without SA_RESTART, so a blocked read or write they interrupt can
    // return EINTR.
    action.sa_flags =
        kSessionSignals[i] == SIGWINCH || kSessionSignals[i] == SIGCONT ? SA_RESTART : 0;
    sigaction(kSessionSignals[i], &action, &g_previous[i]);
  }
  TakeOver();
  g_active = true;
  const char* name = ttyname(out_fd);
  // O_NONBLOCK belongs to the open file description, which inherited descriptors share, so setting
  // it on out_fd would change the shell's too. If the name or the open fails, -1 makes SendKept
  // fall back to blocking writes.
  write_fd_ = name ? ::open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
  name = ttyname(in_fd);
  read_fd_ = name ? ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;

  WriteText(out_fd, (std::string(kKittyQuestion) + kColourQuery + kAttributesQuestion).c_str());
  TerminalKeyDecoder decoder;
  std::vector<TerminalInput> answers;
  auto give_up = HostClock::now() + std::chrono::milliseconds(kAnswerWaitMs);
  bool answered = false;
  while (!answered && HostClock::now() < give_up) {
    pollfd p{ReadFd(), POLLIN, 0};
    int ms = int(
        std::chrono::duration_cast<std::chrono::milliseconds>(give_up - HostClock::now()).count());
    // The cast cuts 0.4 ms to 0; at least 1 ms keeps the last round from spinning.
    if (poll(&p, 1, std::max(ms, 1)) <= 0) continue;
    char buf[256];
    ssize_t n = read(ReadFd(), buf, sizeof buf);
    if (n <= 0) continue;
    answers.clear();
    decoder.Feed(std::string_view(buf, size_t(n)), HostClock::now(), answers);
    for (const TerminalInput& in : answers) {
      if (in.kind == TerminalInput::kKittyFlags) kitty_ = true;
      if (in.kind == TerminalInput::kAttributes) answered = true;
      if (in.kind == TerminalInput::kDirectColour) direct_colour_ = true;
      if (in.kind == TerminalInput::kKey) early_input_.push_back(in);
    }
  }
  if (kitty_) {
    // Set before the flags are sent, so a signal in between still turns them off. TakeOver ran
    // before the answer was known, hence the separate write.
    g_saved.kitty = true;
    WriteText(out_fd, kKittyOn);
  }
  // Makes the first Show read the terminal's size and paint everything.
  g_redraw = true;
  return true;
}

void TerminalSession::Close() {
  if (in_fd_ < 0) return;
  RestoreAtExit();
  last_word_.reset();
  if (write_fd_ >= 0) close(write_fd_);
  if (read_fd_ >= 0) close(read_fd_);
  write_fd_ = read_fd_ = -1;
  kept_.clear();
  for (size_t i = 0; i < std::size(kSessionSignals); ++i)
    sigaction(kSessionSignals[i], &g_previous[i], nullptr);
  in_fd_ = out_fd_ = -1;
  kitty_ = direct_colour_ = false;
}

bool TerminalSession::Size(int& cols, int& rows) const {
  winsize ws{};
  // On failure, or for a width of 0, the caller's cols and rows keep their old values.
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return false;
  cols = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

bool TerminalSession::Active() const { return in_fd_ >= 0 && g_active; }

// Reads and clears in one step, so a signal arriving meanwhile is not lost; several resizes count
// as one.
bool TerminalSession::TakeRedraw() { return g_redraw.exchange(false); }

void TerminalSession::Write(const std::string& text) {
  if (!CatchUp()) return;
  kept_ = text;
  SendKept();
}

bool TerminalSession::CatchUp() { return SendKept(); }

bool TerminalSession::SendKept() {
  if (write_fd_ < 0) {
    WriteAll(out_fd_, kept_.data(), kept_.size());
    kept_.clear();
    return true;
  }
  size_t sent = 0;
  while (sent < kept_.size()) {
    ssize_t w = write(write_fd_, kept_.data() + sent, kept_.size() - sent);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    sent += size_t(w);
  }
  // If 600 of 1000 bytes were taken, the other 400 stay and the next call resumes at that exact
  // byte, even inside an escape sequence.
  kept_.erase(0, sent);
  return kept_.empty();
}

}  // namespace host
