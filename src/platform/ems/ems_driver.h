// An EMS 4.0 expanded-memory driver on INT 67h.
#pragma once

#include "platform/core/machine.h"

namespace pc {

// With settings.ems: the driver's device header "EMMXXXX0" at kEmsDriverSeg:0000, INT 67h
// into that segment, settings.ems_pages pages of 16 KB shown through the frame at D000h,
// version settings.ems_version. Without: INT 67h is the BIOS's bare IRET.
void InstallEms(const MachineSettings& settings);

constexpr uint16_t kEmsEntryOff = 0x0020;  // the INT 67h entry in the driver's segment
constexpr int kEmsPhysicalPages = 4;
constexpr uint32_t kEmsPageBytes = 0x4000;

}  // namespace pc
