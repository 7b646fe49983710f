// The I/O bus: every IN and OUT goes to the device that claims the port.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual bool Claims(uint16_t port) const = 0;
  virtual uint8_t In8(uint16_t port) = 0;
  virtual void Out8(uint16_t port, uint8_t value) = 0;
  // Word accesses are two byte accesses unless a device carries words itself.
  virtual uint16_t In16(uint16_t port) { return uint16_t(In8(port) | (In8(port + 1) << 8)); }
  virtual void Out16(uint16_t port, uint16_t value) {
    Out8(port, uint8_t(value));
    Out8(port + 1, uint8_t(value >> 8));
  }
};

void AttachDevice(PortDevice* device);
void DetachDevice(PortDevice* device);
void DetachAllDevices();

// Each access costs bus time first, so a due interrupt is taken before it.
uint8_t InB(uint16_t port);
void OutB(uint16_t port, uint8_t value);
uint16_t InW(uint16_t port);
void OutW(uint16_t port, uint16_t value);

struct PortAccess {
  Time time;
  uint16_t port;
  uint16_t value;
  bool write;
  bool word;
  bool in_handler;
};
// Records bus traffic, for tests. An empty function removes the hook.
void SetPortTrace(std::function<void(const PortAccess&)> hook);

}  // namespace pc
