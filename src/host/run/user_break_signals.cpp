/*
 * Turns three signals that would end the process into a request the PC acts on itself, keeping
 * each previous action for the destructor to put back.
 */
#include "host/run/user_break_signals.h"

#include "platform/core/clock.h"

namespace host {

namespace {

void TakeUserBreak(int) { pc::RequestUserBreak(); }

}  // namespace

UserBreakSignals::UserBreakSignals() {
  struct sigaction action {};
  action.sa_handler = TakeUserBreak;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previous_int_);
  sigaction(SIGTERM, &action, &previous_term_);
  sigaction(SIGHUP, &action, &previous_hup_);
  // The old action is known only once the new one is in place, so an ignored hangup is restored
  // afterwards.
  if (previous_hup_.sa_handler == SIG_IGN) sigaction(SIGHUP, &previous_hup_, nullptr);  // nohup
}

UserBreakSignals::~UserBreakSignals() {
  sigaction(SIGINT, &previous_int_, nullptr);
  sigaction(SIGTERM, &previous_term_, nullptr);
  sigaction(SIGHUP, &previous_hup_, nullptr);
}

}  // namespace host
