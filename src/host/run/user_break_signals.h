// SIGINT, SIGTERM and SIGHUP as the PC's user break, while an instance lives.
#pragma once

#include <csignal>

namespace host {

class UserBreakSignals {
 public:
  UserBreakSignals();   // SIGINT, SIGTERM and SIGHUP call pc::RequestUserBreak
  ~UserBreakSignals();  // the previous handlers back
  UserBreakSignals(const UserBreakSignals&) = delete;
  UserBreakSignals& operator=(const UserBreakSignals&) = delete;

 private:
  struct sigaction previous_int_ {};
  struct sigaction previous_term_ {};
  struct sigaction previous_hup_ {};
};

}  // namespace host
