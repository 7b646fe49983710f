// A live session's keys kept as a key script (--record-keys): every scan byte the PC's
// keyboard controller receives, at the virtual time it receives it, written as it comes,
// so that the file is a whole script at every moment, even after a crash.
#pragma once

#include <cstdio>
#include <string>

#include "platform/core/clock.h"

namespace host {

class KeyRecorder {
 public:
  KeyRecorder() = default;
  ~KeyRecorder();
  KeyRecorder(const KeyRecorder&) = delete;
  KeyRecorder& operator=(const KeyRecorder&) = delete;

  // False, with the system's reason, when the file cannot be created.
  bool Open(const std::string& path, std::string& error);
  // One scan byte at `at`; a grey key's prefix waits for its code.
  void Take(pc::Time at, uint8_t byte);
  // False once a write has failed.
  bool Ok() const { return ok_; }
  // Closes the file; false when it could not be written whole.
  bool Close();

 private:
  void Write(const std::string& word);

  FILE* file_ = nullptr;
  bool grey_ = false;
  bool ok_ = true;
  size_t words_ = 0;
};

// Times in key scripts: seconds with the digits that give back the PC's exact time.
std::string ExactSeconds(pc::Time at);

// The recorder every key that reaches the keyboard controller goes to; null: none.
void RecordKeysTo(KeyRecorder* recorder);
// Hands one scan byte to the keyboard controller, and to the recorder.
void FeedScanByte(uint8_t byte);

}  // namespace host
