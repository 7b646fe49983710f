/*
 * Talks to the expanded memory manager through interrupt 67h. Calls that must succeed go through
 * CallEMM, which stores the status and raises an error when it is nonzero. Bank mapping issues the
 * interrupt itself, leaving the check to EMMMapBank or the caller.
 */
#include <cstring>

#include "ems/emm.h"
#include "ems/emm_state.h"
#include "platform/core/cpu.h"
#include "platform/dos/dos_services.h"
#include "util/errors.h"

using namespace emm;

namespace {

constexpr uint16_t EMMUnitCode = 254;

// Every EMS call records its status; a nonzero one ends the program.
void CallEMM(pc::Regs& r) {
  pc::Intr(0x67, r);
  LastStatus = r.ah;
  if (LastStatus != 0) RaiseError(EMMUnitCode, LastStatus);
}

}  // namespace

bool EMMDetect() {
  pc::FarPtr Vector = pc::GetIntVec(0x67);
  // The vector's segment is the driver's device header, whose name field lies at offset 10; the
  // vector's offset plays no part.
  return std::memcmp(pc::Ptr(pc::FarPtr{0x000A, Vector.seg}), "EMMXXXX0", 8) == 0;
}

void EMMGetVersion() {
  pc::Regs r;
  r.ah = 0x46;
  CallEMM(r);
  // AL holds the version as two decimal digits: 40h gives 4 and 0.
  VersionMajor = r.al >> 4;
  VersionMinor = r.al & 0x0F;
}

void EMMGetPageFrame() {
  pc::Regs r;
  r.ah = 0x41;
  CallEMM(r);
  PageFrame = r.bx;
}

void EMMGetPageCounts(uint16_t& Unallocated, uint16_t& Total) {
  pc::Regs r;
  r.ah = 0x42;
  CallEMM(r);
  Unallocated = r.bx;
  Total = r.dx;
}

void EMMAllocPages(uint16_t Pages) {
  pc::Regs r;
  r.ah = 0x43;
  r.bx = Pages;
  CallEMM(r);
  Handle = r.dx;
}

void EMMFreePages(uint16_t Handle) {
  pc::Regs r;
  r.ah = 0x45;
  r.dx = Handle;
  CallEMM(r);
}

void EMMRequestBankMap(uint16_t Bank) {
  MappedBank = Bank;
  for (uint16_t i = 0; i < 4; ++i) {
    // Bank 2 puts logical pages 8 to 11 in frame pages 0 to 3.
    pc::PokeW(MapRequest + 4u * i, uint16_t(4 * Bank + i));
    pc::PokeW(MapRequest + (4u * i + 2), i);
  }
  pc::Regs r;
  r.ax = 0x5000;
  r.cx = 4;
  r.dx = Handle;
  r.ds = MapRequest.seg;
  r.si = MapRequest.off;
  pc::Intr(0x67, r);
  LastStatus = r.ah;
}

void EMMMapBank(uint16_t Bank) {
  EMMRequestBankMap(Bank);
  if (LastStatus != 0) RaiseError(EMMUnitCode, LastStatus);
}
