// The PC as a whole: its settings, its memory layout and power-on.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/cpu.h"
#include "platform/core/memory.h"

namespace pc {

struct MachineSettings {
  CpuClass cpu = CpuClass::k80486;
  bool vga = true;
  bool ems = true;
  uint8_t ems_version = 0x40;  // BCD: major in the high nibble
  uint16_t ems_pages = 512;
  bool gf1 = true;
  uint16_t gf1_port = 0x220;
  uint8_t gf1_irq = 11;
  uint16_t gf1_kb = 1024;
  uint16_t heap_kb = 620;
  bool mouse = false;
  std::string host_root = "/";    // drive C:
  std::string host_cwd;           // start directory on the host; empty: the process's own
  std::string program_dir;        // host folder shown as drive Q:, where QVMOD.QVL sits
  std::vector<std::string> args;  // parameters 1.. as the user typed them on the host
  std::vector<std::pair<std::string, std::string>> environment;  // the host environment
};

// Low memory, below the heap.
constexpr uint32_t kDosDataLinear = 0x00500;     // DOS's own tables, to 0x01FFF
constexpr uint16_t kPspSeg = 0x0200;             // program segment prefix
constexpr uint16_t kEnvironmentSeg = 0x0210;     // environment block, to 0x031FF
constexpr uint16_t kEmsDriverSeg = 0x0320;       // EMS driver's device header
constexpr uint32_t kDosBuffersLinear = 0x03300;  // DOS and run-time buffers, to 0x03FFF
constexpr uint16_t kProgramDataSeg = 0x0400;     // the program's data segment, 4 KB
constexpr uint32_t kProgramDataSize = 0x1000;
constexpr uint32_t kHeapTopLinear = 0xA0000;
constexpr uint16_t kMaxHeapKb = 620;

// Everything back to power-on, as the settings say, with DOS booted and the BIOS ready.
void Boot(const MachineSettings& settings);
const MachineSettings& Settings();
// The devices taken down, then the clock's events dropped: what a run leaves behind is
// gone before the process exits.
void PowerOff();

// Space in the program's data segment for what the PC must reach by address (buffers
// handed to BIOS, DOS and driver calls). Given out once per boot.
FarPtr StaticData(uint16_t size);

}  // namespace pc
