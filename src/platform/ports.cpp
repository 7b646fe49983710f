#include "platform/ports.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/cost_table.h"
#include "platform/cpu.h"

namespace pc {

namespace {

struct Bus {
  std::vector<PortDevice*> devices;
  std::array<PortDevice*, 0x10000> by_port{};
  std::function<void(const PortAccess&)> trace;
  bool dirty = true;

  PortDevice* At(uint16_t port) {
    if (dirty) Rebuild();
    return by_port[port];
  }

  void Rebuild() {
    dirty = false;
    by_port.fill(nullptr);
    for (uint32_t port = 0; port < 0x10000; ++port) {
      for (PortDevice* d : devices) {
        if (d->Claims(uint16_t(port))) {
          by_port[port] = d;
          break;
        }
      }
    }
  }
  void Trace(uint16_t port, uint16_t value, bool write, bool word) {
    if (trace) trace(PortAccess{Now(), port, value, write, word, InHandler()});
  }
};

Bus g_bus;
Bus& B() { return g_bus; }

}  // namespace

void AttachDevice(PortDevice* device) {
  B().devices.push_back(device);
  B().dirty = true;
}

void DetachDevice(PortDevice* device) {
  auto& d = B().devices;
  d.erase(std::remove(d.begin(), d.end(), device), d.end());
  B().dirty = true;
}

void DetachAllDevices() {
  B().devices.clear();
  B().dirty = true;
}

uint8_t InB(uint16_t port) {
  Spend(cost::kPortAccess);
  PortDevice* d = B().At(port);
  uint8_t v = d ? d->In8(port) : 0xFF;
  B().Trace(port, v, false, false);
  return v;
}

void OutB(uint16_t port, uint8_t value) {
  Spend(cost::kPortAccess);
  if (PortDevice* d = B().At(port)) d->Out8(port, value);
  B().Trace(port, value, true, false);
}

uint16_t InW(uint16_t port) {
  Spend(cost::kPortAccess);
  PortDevice* d = B().At(port);
  uint16_t v = d ? d->In16(port) : 0xFFFF;
  B().Trace(port, v, false, true);
  return v;
}

void OutW(uint16_t port, uint16_t value) {
  Spend(cost::kPortAccess);
  if (PortDevice* d = B().At(port)) d->Out16(port, value);
  B().Trace(port, value, true, true);
}

void SetPortTrace(std::function<void(const PortAccess&)> hook) { B().trace = std::move(hook); }

}  // namespace pc
