/*
 * Keeps up to eight callbacks in a fixed table of atomics and runs them on a deadly signal, on
 * std::terminate or on a direct call to SayLastWords. The first LastWord installs the signal
 * handlers; EndOnUncaughtExhaustion hooks std::terminate separately. Whichever path comes first
 * takes each callback out of the table, so the SIGABRT that follows a terminate does not say it
 * again.
 */
#include "host/base/last_words.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <system_error>

namespace host {

namespace {

// Ending the process by default, and not taken as the user break (SIGHUP, SIGINT, SIGTERM)
// nor uncatchable; the real-time signals follow.
constexpr int kDeadlySignals[] = {SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
                                  SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                                  SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

struct Word {
  std::atomic<void (*)(void*)> fn{nullptr};
  std::atomic<void*> context{nullptr};
};
Word g_words[8];

void Say(Word& word) {
  // Read before the exchange: once fn is null, a new LastWord may take the slot and overwrite the
  // context.
  void* context = word.context.load();
  if (void (*fn)(void*) = word.fn.exchange(nullptr)) fn(context);
}

void OnDeadlySignal(int sig) {
  SayLastWords();
  // The default action must be back before the raise, or the signal would only come here again.
  signal(sig, SIG_DFL);
  raise(sig);  // taken as the handler returns; a fault is made again by its instruction
}

void Install(int sig) {
  struct sigaction previous {};
  sigaction(sig, nullptr, &previous);
  if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) return;  // stays ignored
  struct sigaction action {};
  action.sa_handler = OnDeadlySignal;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

void InstallOnce() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  for (int sig : kDeadlySignals) Install(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Install(sig);
}

}  // namespace

// With all eight slots taken, slot_ stays -1 and this callback is never said.
LastWord::LastWord(void (*fn)(void*), void* context) : slot_(-1) {
  InstallOnce();
  for (int i = 0; i < int(std::size(g_words)); ++i) {
    if (g_words[i].fn.load()) continue;
    // The context goes in before fn, so that a signal between the two stores cannot call fn with a
    // stale context.
    g_words[i].context.store(context);
    g_words[i].fn.store(fn);
    slot_ = i;
    return;
  }
}

LastWord::~LastWord() {
  if (slot_ >= 0) g_words[slot_].fn.store(nullptr);
}

void SayLastWords() {
  for (Word& word : g_words) Say(word);
}

namespace {

void Tell(const char* text) {
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
}

}  // namespace

bool TellExhaustion(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    Tell("qvmod: out of memory\n");
    return true;
  } catch (const std::system_error& e) {
    Tell("qvmod: cannot go on: ");
    Tell(e.what());
    Tell("\n");
    return true;
  } catch (...) {}
  return false;
}

namespace {

std::terminate_handler g_previous_terminate = nullptr;

[[noreturn]] void OnTerminate() {
  std::exception_ptr error = std::current_exception();
  // The terminal first: the line goes below the PC's screen.
  SayLastWords();
  // _exit runs no atexit handlers or static destructors, which might need the resource that ran
  // out.
  if (error && TellExhaustion(error)) _exit(1);
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

}  // namespace

void EndOnUncaughtExhaustion() { g_previous_terminate = std::set_terminate(OnTerminate); }

}  // namespace host
