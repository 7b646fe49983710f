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
  // A port that is a plain register of the device: a byte read reads it, a byte write stores
  // the value's mask bits there, and nothing else happens. The bus then makes those accesses
  // itself, without a call. Null for any other port.
  virtual uint8_t* PlainRegister(uint16_t /*port*/, uint8_t& /*mask*/) { return nullptr; }
};

void AttachDevice(PortDevice* device);
void DetachDevice(PortDevice* device);
void DetachAllDevices();

namespace detail {
// Each port's device and plain register, found on the port's first access after a change
// of devices (no device until then); a port no device claims gets one that reads all ones
// and ignores writes. The player makes tens of thousands of accesses a second, so they are
// made here, inline.
struct PortRoute {
  PortDevice* device = nullptr;
  uint8_t* plain = nullptr;
  uint8_t mask = 0;
};
extern PortRoute g_port_route[0x10000];
const PortRoute& FindPortRoute(uint16_t port);
inline const PortRoute& PortRouteOf(uint16_t port) {
  const PortRoute& r = g_port_route[port];
  if (r.device == nullptr) [[unlikely]]
    return FindPortRoute(port);
  return r;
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
  const detail::PortRoute& r = detail::PortRouteOf(port);
  uint8_t v = r.plain ? *r.plain : r.device->In8(port);
  if (detail::g_port_traced) [[unlikely]]
    detail::TracePort(port, v, false, false);
  return v;
}
[[gnu::always_inline]] inline void OutB(uint16_t port, uint8_t value) {
  detail::SpendPortAccess();
  const detail::PortRoute& r = detail::PortRouteOf(port);
  if (r.plain)
    *r.plain = value & r.mask;
  else
    r.device->Out8(port, value);
  if (detail::g_port_traced) [[unlikely]]
    detail::TracePort(port, value, true, false);
}
[[gnu::always_inline]] inline uint16_t InW(uint16_t port) {
  detail::SpendPortAccess();
  uint16_t v = detail::PortRouteOf(port).device->In16(port);
  if (detail::g_port_traced) [[unlikely]]
    detail::TracePort(port, v, false, true);
  return v;
}
[[gnu::always_inline]] inline void OutW(uint16_t port, uint16_t value) {
  detail::SpendPortAccess();
  detail::PortRouteOf(port).device->Out16(port, value);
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
