#include "platform/core/ports.h"

#include <algorithm>
#include <vector>

#include "platform/core/cpu.h"

namespace pc {

namespace {

// Where a port no device claims goes: the bus floats high.
class NoDevice final : public PortDevice {
 public:
  bool Claims(uint16_t) const override { return true; }
  uint8_t In8(uint16_t) override { return 0xFF; }
  void Out8(uint16_t, uint8_t) override {}
};

NoDevice g_no_device;
std::vector<PortDevice*> g_devices;
std::vector<uint16_t> g_found_ports;  // the ports whose device is recorded
std::function<void(const PortAccess&)> g_trace;

// Only the ports looked up are forgotten: the rest of the table is never touched.
void DevicesChanged() {
  for (uint16_t port : g_found_ports) detail::g_port_route[port] = {};
  g_found_ports.clear();
}

}  // namespace

namespace detail {

PortRoute g_port_route[0x10000];
bool g_port_traced = false;

const PortRoute& FindPortRoute(uint16_t port) {
  PortDevice* found = &g_no_device;
  for (PortDevice* d : g_devices) {
    if (d->Claims(port)) {
      found = d;
      break;
    }
  }
  PortRoute& r = g_port_route[port];
  r.device = found;
  r.plain = found->PlainRegister(port, r.mask);
  g_found_ports.push_back(port);
  return r;
}

void TracePort(uint16_t port, uint16_t value, bool write, bool word) {
  g_trace(PortAccess{Now(), port, value, write, word, InHandler()});
}

}  // namespace detail

void AttachDevice(PortDevice* device) {
  g_devices.push_back(device);
  DevicesChanged();
}

void DetachDevice(PortDevice* device) {
  g_devices.erase(std::remove(g_devices.begin(), g_devices.end(), device), g_devices.end());
  DevicesChanged();
}

void DetachAllDevices() {
  g_devices.clear();
  DevicesChanged();
}

void SetPortTrace(std::function<void(const PortAccess&)> hook) {
  g_trace = std::move(hook);
  detail::g_port_traced = static_cast<bool>(g_trace);
}

}  // namespace pc
