/*
 * Routes port reads and writes to the attached devices and reports each access to an optional
 * trace hook. An access spends its bus time, finds the device through the by_port cache, calls it
 * and then traces the value. Attaching or detaching empties the cache, which is refilled port by
 * port through Claims. The bus holds plain device pointers and does not own them.
 */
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
  // Each port's device, found on the port's first access after a change of devices: a
  // run touches a few dozen of the 65536 ports. 0 is not yet looked up, 1 is no device,
  // and 2 + i is devices[i].
  std::array<uint16_t, 0x10000> by_port{};
  std::function<void(const PortAccess&)> trace;

  static constexpr uint16_t kUnknown = 0, kNone = 1, kFirst = 2;

  PortDevice* At(uint16_t port) {
    uint16_t slot = by_port[port];
    if (slot == kUnknown) slot = Resolve(port);
    return slot == kNone ? nullptr : devices[slot - kFirst];
  }

  // The device attached first wins when several claim a port. Its answer is kept until the devices
  // change, so Claims must not vary while a device is attached. The second device, devices[1], is
  // stored as 3.
  uint16_t Resolve(uint16_t port) {
    uint16_t slot = kNone;
    for (size_t i = 0; i < devices.size(); ++i) {
      if (devices[i]->Claims(port)) {
        slot = uint16_t(kFirst + i);
        break;
      }
    }
    by_port[port] = slot;
    return slot;
  }

  void Changed() { by_port.fill(kUnknown); }
  void Trace(uint16_t port, uint16_t value, bool write, bool word) {
    if (trace) trace(PortAccess{Now(), port, value, write, word, InHandler()});
  }
};

Bus g_bus;
Bus& B() { return g_bus; }

}  // namespace

void AttachDevice(PortDevice* device) {
  B().devices.push_back(device);
  B().Changed();
}

void DetachDevice(PortDevice* device) {
  auto& d = B().devices;
  // Erasing shifts the devices behind it, so the cached indices would point at wrong ones without
  // the reset that follows.
  d.erase(std::remove(d.begin(), d.end(), device), d.end());
  B().Changed();
}

void DetachAllDevices() {
  B().devices.clear();
  B().Changed();
}

uint8_t InB(uint16_t port) {
  Spend(cost::kPortAccess);
  PortDevice* d = B().At(port);
  // A port without a device reads as all ones.
  uint8_t v = d ? d->In8(port) : 0xFF;
  B().Trace(port, v, false, false);
  return v;
}

void OutB(uint16_t port, uint8_t value) {
  Spend(cost::kPortAccess);
  if (PortDevice* d = B().At(port)) d->Out8(port, value);
  B().Trace(port, value, true, false);
}

// The device claiming the first port gets the whole word, even if another one claims port + 1.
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
