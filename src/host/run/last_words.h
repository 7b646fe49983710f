// What must be set right however the process ends: the terminal given back, the headers of
// the output files finished. Every signal whose default action ends the process says them
// first, then ends it by the same signal, with the same status and core dump.
#pragma once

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

}  // namespace host
