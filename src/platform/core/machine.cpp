/*
 * Boot builds the whole PC from a copy of the settings and PowerOff takes it apart; Boot runs
 * PowerOff first, so it can be called again. One struct owns the devices, and the accessors reach
 * into it, so they are of use only between the two calls. Memory and clock are reset before a
 * device is made, and the heap is set up last.
 */
#include "platform/core/machine.h"

#include <memory>

#include "platform/bios/bios.h"
#include "platform/core/clock.h"
#include "platform/core/ports.h"
#include "platform/devices/diagnostic_port.h"
#include "platform/devices/gf1/gf1.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/devices/pic.h"
#include "platform/devices/pit.h"
#include "platform/devices/vga.h"
#include "platform/dos/dos.h"
#include "platform/ems/ems_driver.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"

namespace pc {

namespace {

// The PC's devices, taken down in the reverse order of their making: each cancels its
// events on the clock as it goes.
struct Devices {
  std::unique_ptr<Pic> pic;
  std::unique_ptr<Pit> pit;
  std::unique_ptr<KeyboardController> keyboard;
  std::unique_ptr<DiagnosticPort> diagnostic;
  std::unique_ptr<Vga> vga;
  std::unique_ptr<Gf1Card> card;

  void TakeDown() {
    card.reset();
    vga.reset();
    diagnostic.reset();
    keyboard.reset();
    pit.reset();
    // Cleared before the controller goes, so the global never points at a freed one.
    detail::g_pic = nullptr;
    pic.reset();
  }
};

// Never destroyed at the process's exit, where it would reach the clock's own statics:
// PowerOff takes the devices down while the clock is still there.
Devices& Core() {
  static Devices* devices = new Devices;
  return *devices;
}

MachineSettings& CurrentSettings() {
  static MachineSettings s;
  return s;
}

uint16_t g_static_used = 0;

}  // namespace

Pit& ThePit() { return *Core().pit; }
Vga& TheVga() { return *Core().vga; }
Gf1Card* TheGf1() { return Core().card.get(); }
KeyboardController& TheKeyboardController() { return *Core().keyboard; }
DiagnosticPort& TheDiagnosticPort() { return *Core().diagnostic; }

const MachineSettings& Settings() { return CurrentSettings(); }

FarPtr StaticData(uint16_t size) {
  FarPtr p{g_static_used, kProgramDataSeg};
  // Rounded up to 16-byte paragraphs: a first request of 20 bytes takes 32, and the next block
  // starts at offset 32.
  g_static_used = uint16_t(g_static_used + ((size + 15u) & ~15u));
  if (g_static_used > kProgramDataSize) RunError(203);
  return p;
}

void Boot(const MachineSettings& settings) {
  CurrentSettings() = settings;
  MachineSettings& s = CurrentSettings();
  // At 620 KB the heap starts at 0xA0000 - 0x9B000 = 0x05000, just where the program's data
  // segment ends; a larger one would overlap it.
  if (s.heap_kb > kMaxHeapKb) s.heap_kb = kMaxHeapKb;

  PowerOff();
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
  // A port goes to the first attached device that claims it, so attach order settles any overlap.
  AttachDevice(core.pic.get());
  AttachDevice(core.pit.get());
  AttachDevice(core.keyboard.get());
  core.diagnostic = std::make_unique<DiagnosticPort>();
  AttachDevice(core.diagnostic.get());

  InstallBios(s);
  core.vga = InstallVga(s);
  InstallDos(s);
  InstallEms(s);
  core.card = InstallGf1(s);

  uint32_t heap_size = uint32_t(s.heap_kb) * 1024;
  HeapInit(kHeapTopLinear - heap_size, heap_size);
}

void PowerOff() {
  // Routes are dropped first, so no port still leads to a freed device.
  DetachAllDevices();
  Core().TakeDown();
  ResetClock();
}

}  // namespace pc
