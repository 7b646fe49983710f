// What must be set right however the process ends: the terminal given back, the headers of
// the output files finished. Every signal whose default action ends the process says them
// first, then ends it by the same signal, with the same status and core dump.
#pragma once

#include <exception>

namespace host {

// Registered while it lives, from the main thread. fn(context) must be safe in a signal
// handler; it is said at most once.
class LastWord {
 public:
  LastWord(void (*fn)(void*), void* context);
  ~LastWord();
  LastWord(const LastWord&) = delete;
  LastWord& operator=(const LastWord&) = delete;

 private:
  int slot_;
};

// Says every registered last word that has not been said (the watchdog's way out).
void SayLastWords();

// Writes the line for standard error when memory or another system resource ran out (a
// std::bad_alloc or std::system_error), allocating nothing; false for any other exception.
bool TellExhaustion(const std::exception_ptr& error);

// From now on, such an exception that no one catches, on any thread, says the last
// words and its line and ends the process with exit code 1; others end it as before.
void EndOnUncaughtExhaustion();

}  // namespace host
