// The I/O bus: every IN and OUT goes to the device that claims the port.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/clock.h"
#include "platform/core/cost_table.h"
#include "platform/core/cpu.h"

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

namespace detail {
// Each port's device, found on the port's first access after a change of devices (null
// until then); a port no device claims gets one that reads all ones and ignores writes.
// The player makes tens of thousands of accesses a second, so they are made here, inline.
extern PortDevice* g_port_device[0x10000];
PortDevice* FindPortDevice(uint16_t port);
inline PortDevice* PortDeviceAt(uint16_t port) {
  PortDevice* d = g_port_device[port];
  if (d == nullptr) [[unlikely]]
    d = FindPortDevice(port);
  return d;
}
extern bool g_port_traced;
void TracePort(uint16_t port, uint16_t value, bool write, bool word);
// Handlers make most accesses, and in them the clock stands still: that is tested first.
inline void SpendPortAccess() {
  if (!InHandler()) Spend(cost::kPortAccess);
}
}  // namespace detail

// Each access costs bus time first, so a due interrupt is taken before it.
[[gnu::always_inline]] inline uint8_t InB(uint16_t port) {
  detail::SpendPortAccess();
  uint8_t v = detail::PortDeviceAt(port)->In8(port);
  if (detail::g_port_traced) [[unlikely]]
    detail::TracePort(port, v, false, false);
  return v;
}
[[gnu::always_inline]] inline void OutB(uint16_t port, uint8_t value) {
  detail::SpendPortAccess();
  detail::PortDeviceAt(port)->Out8(port, value);
  if (detail::g_port_traced) [[unlikely]]
    detail::TracePort(port, value, true, false);
}
[[gnu::always_inline]] inline uint16_t InW(uint16_t port) {
  detail::SpendPortAccess();
  uint16_t v = detail::PortDeviceAt(port)->In16(port);
  if (detail::g_port_traced) [[unlikely]]
    detail::TracePort(port, v, false, true);
  return v;
}
[[gnu::always_inline]] inline void OutW(uint16_t port, uint16_t value) {
  detail::SpendPortAccess();
  detail::PortDeviceAt(port)->Out16(port, value);
  if (detail::g_port_traced) [[unlikely]]
    detail::TracePort(port, value, true, true);
}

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
