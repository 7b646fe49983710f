#include "platform/core/machine.h"

#include <memory>

#include "platform/bios/bios.h"
#include "platform/core/clock.h"
#include "platform/dos/dos.h"
#include "platform/ems/ems_driver.h"
#include "platform/devices/gf1/gf1.h"
#include "platform/rtl/heap.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/devices/pic.h"
#include "platform/devices/pit.h"
#include "platform/core/ports.h"
#include "platform/rtl/runtime.h"
#include "platform/devices/vga.h"

namespace pc {

namespace {

struct CoreDevices {
  std::unique_ptr<Pic> pic;
  std::unique_ptr<Pit> pit;
  std::unique_ptr<KeyboardController> keyboard;
};

CoreDevices& Core() {
  static CoreDevices core;
  return core;
}

MachineSettings& CurrentSettings() {
  static MachineSettings s;
  return s;
}

uint16_t g_static_used = 0;

}  // namespace

Pit& ThePit() { return *Core().pit; }
KeyboardController& TheKeyboardController() { return *Core().keyboard; }

const MachineSettings& Settings() { return CurrentSettings(); }

FarPtr StaticData(uint16_t size) {
  FarPtr p{g_static_used, kProgramDataSeg};
  g_static_used = uint16_t(g_static_used + ((size + 15u) & ~15u));
  if (g_static_used > kProgramDataSize) RunError(203);
  return p;
}

void Boot(const MachineSettings& settings) {
  CurrentSettings() = settings;
  MachineSettings& s = CurrentSettings();
  if (s.heap_kb > kMaxHeapKb) s.heap_kb = kMaxHeapKb;

  DetachAllDevices();
  ResetClock();
  ClearMemory();
  ClearCode();
  SetCpuClass(s.cpu);
  ResetCpu();
  ExitProc = nullptr;
  ExitCode = 0;
  ErrorAddr = kNull;
  g_static_used = 0;

  auto& core = Core();
  core.pic = std::make_unique<Pic>();
  detail::g_pic = core.pic.get();
  core.pit = std::make_unique<Pit>();
  core.keyboard = std::make_unique<KeyboardController>();
  AttachDevice(core.pic.get());
  AttachDevice(core.pit.get());
  AttachDevice(core.keyboard.get());

  InstallBios(s);
  InstallVga(s);
  InstallDos(s);
  InstallEms(s);
  InstallGf1(s);

  uint32_t heap_size = uint32_t(s.heap_kb) * 1024;
  HeapInit(kHeapTopLinear - heap_size, heap_size);
}

}  // namespace pc
