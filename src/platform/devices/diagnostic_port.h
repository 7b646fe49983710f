// Port 80h, where PCs show their diagnostic codes: a program writes a byte to say how far
// it has come, and whoever watches the port (a diagnostic card, here the host) reads it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/ports.h"

namespace pc {

constexpr uint16_t kDiagnosticPort = 0x80;

// The codes and what a program says with each.
enum DiagnosticCode : uint8_t {
  kCodeMusicStarts = 0x01,  // the first row of a song is being played
};

class DiagnosticPort final : public PortDevice {
 public:
  bool Claims(uint16_t port) const override { return port == kDiagnosticPort; }
  uint8_t In8(uint16_t) override { return 0xFF; }  // write-only, as the bus floats
  void Out8(uint16_t, uint8_t code) override {
    if (watcher_) watcher_(code);
  }
  // Called with each code as it is written; empty: nobody watches.
  void Watch(std::function<void(uint8_t)> watcher) { watcher_ = std::move(watcher); }

 private:
  std::function<void(uint8_t)> watcher_;
};

DiagnosticPort& TheDiagnosticPort();

}  // namespace pc
