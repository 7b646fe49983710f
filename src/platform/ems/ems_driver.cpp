/*
 * Holds expanded memory as 16 KB pages per handle and shows them through four windows in the PC's
 * memory by copying. INT 67h lands in EmsServices, which picks the service by AH and returns a
 * status there. While a page is mapped, the program's writes are in the window; the stored page
 * catches up only when Unmap copies it back. InstallEms has to run first, as it sets the page
 * total and the vector.
 */
#include "platform/ems/ems_driver.h"

#include <array>
#include <cstring>
#include <vector>

#include "platform/bios/bios.h"

namespace pc {

namespace {

// Status codes of EMS 4.0.
constexpr uint8_t kOk = 0x00;
constexpr uint8_t kBadHandle = 0x83;
constexpr uint8_t kBadFunction = 0x84;
constexpr uint8_t kNoHandles = 0x85;
constexpr uint8_t kMoreThanTotal = 0x87;
constexpr uint8_t kMoreThanFree = 0x88;
constexpr uint8_t kZeroPages = 0x89;
constexpr uint8_t kBadLogicalPage = 0x8A;
constexpr uint8_t kBadPhysicalPage = 0x8B;
constexpr uint8_t kBadSubfunction = 0x8F;

constexpr int kHandles = 255;
constexpr uint16_t kUnmap = 0xFFFF;

using Page = std::array<uint8_t, kEmsPageBytes>;

struct Handle {
  bool open = false;
  std::vector<Page> pages;
};

struct Mapping {
  int handle = -1;  // -1: nothing mapped
  uint16_t page = 0;
};

// allocated is the sum of the open handles' page counts and never exceeds total, so total -
// allocated cannot go negative.
struct Driver {
  uint8_t version = 0x40;
  uint16_t total = 0;
  uint16_t allocated = 0;
  std::array<Handle, kHandles> handles;
  std::array<Mapping, kEmsPhysicalPages> frame;
};

Driver& D() {
  static Driver d;
  return d;
}

uint8_t* FramePage(int physical) {
  return Ptr(FarPtr{uint16_t(physical * kEmsPageBytes), kEmsFrameSeg});
}

// The frame shows a copy of a page: what the program wrote there goes back before it goes.
void Unmap(int physical) {
  Mapping& m = D().frame[physical];
  if (m.handle >= 0)
    std::memcpy(D().handles[m.handle].pages[m.page].data(), FramePage(physical), kEmsPageBytes);
  m.handle = -1;
}

bool ValidHandle(uint16_t h) { return h < kHandles && D().handles[h].open; }

uint8_t Map(uint16_t h, uint16_t logical, uint16_t physical) {
  // All checks come before Unmap, so a refused request leaves the window as it was.
  if (!ValidHandle(h)) return kBadHandle;
  if (physical >= kEmsPhysicalPages) return kBadPhysicalPage;
  if (logical != kUnmap && logical >= D().handles[h].pages.size()) return kBadLogicalPage;
  // Must precede the copy below: when the same page is mapped again, its stored bytes would
  // otherwise be stale and overwrite what the program wrote.
  Unmap(physical);
  if (logical == kUnmap) return kOk;
  std::memcpy(FramePage(physical), D().handles[h].pages[logical].data(), kEmsPageBytes);
  D().frame[physical] = Mapping{h, logical};
  return kOk;
}

uint8_t Allocate(Regs& r) {
  Driver& d = D();
  if (r.bx == 0) return kZeroPages;
  if (r.bx > d.total) return kMoreThanTotal;
  // With 256 pages in total and 250 taken, a request for 6 passes and one for 7 gives 88h.
  if (r.bx > d.total - d.allocated) return kMoreThanFree;
  for (uint16_t h = 1; h < kHandles; ++h) {
    if (d.handles[h].open) continue;
    d.handles[h].open = true;
    d.handles[h].pages.assign(r.bx, Page{});
    d.allocated = uint16_t(d.allocated + r.bx);
    r.dx = h;
    return kOk;
  }
  return kNoHandles;
}

uint8_t Free(uint16_t h) {
  Driver& d = D();
  if (!ValidHandle(h)) return kBadHandle;
  // Mappings are dropped without copying back, as the pages go away; one left behind would make a
  // later Unmap index an empty vector.
  for (int p = 0; p < kEmsPhysicalPages; ++p)
    if (d.frame[p].handle == h) d.frame[p].handle = -1;
  d.allocated = uint16_t(d.allocated - d.handles[h].pages.size());
  d.handles[h].pages.clear();
  d.handles[h].open = h == 0;  // the system's handle 0 stays open with no pages
  return kOk;
}

uint8_t MapMultiple(Regs& r) {
  if (r.al != 0x00) return kBadSubfunction;  // only pairs of logical and physical page numbers
  const uint8_t* pairs = Ptr(FarPtr{r.si, r.ds});
  for (uint16_t i = 0; i < r.cx; ++i) {
    uint16_t logical, physical;
    std::memcpy(&logical, pairs + 4 * i, 2);
    std::memcpy(&physical, pairs + 4 * i + 2, 2);
    // Pairs before the failing one stay mapped.
    if (uint8_t status = Map(r.dx, logical, physical)) return status;
  }
  return kOk;
}

void EmsServices(Regs& r) {
  Driver& d = D();
  uint8_t status = kOk;
  switch (r.ah) {
    case 0x40:
      break;
    case 0x41:
      r.bx = kEmsFrameSeg;
      break;
    case 0x42:
      r.bx = uint16_t(d.total - d.allocated);
      r.dx = d.total;
      break;
    case 0x43:
      status = Allocate(r);
      break;
    case 0x44:
      status = Map(r.dx, r.bx, r.al);
      break;
    case 0x45:
      status = Free(r.dx);
      break;
    case 0x46:
      r.al = d.version;
      break;
    case 0x4B: {
      uint16_t open = 0;
      // Handle 0 counts as well, so the answer is 1 before the first allocation.
      for (const Handle& h : d.handles) open = uint16_t(open + h.open);
      r.bx = open;
      break;
    }
    case 0x50:
      status = MapMultiple(r);
      break;
    default:
      status = kBadFunction;
      break;
  }
  r.ah = status;
}

}  // namespace

void InstallEms(const MachineSettings& settings) {
  Driver& d = D();
  // Drops every handle and mapping of an earlier install, without copying windows back.
  d = Driver{};
  if (!settings.ems) {
    SetVector(0x67, kBiosIret);
    return;
  }
  d.version = settings.ems_version;
  d.total = settings.ems_pages;
  d.handles[0].open = true;

  // The device header of a character device: no next driver, then the name.
  uint8_t* header = Ptr(FarPtr{0, kEmsDriverSeg});
  PokeD(FarPtr{0, kEmsDriverSeg}, 0xFFFFFFFF);
  // Bit 15 marks a character device, bit 14 support for IOCTL.
  PokeW(FarPtr{4, kEmsDriverSeg}, 0xC000);
  // Programs find the driver by comparing these eight bytes at offset 0Ah of the INT 67h vector's
  // segment, so the entry point must lie in this same segment.
  std::memcpy(header + 0x0A, "EMMXXXX0", 8);
  PlaceCode(FarPtr{kEmsEntryOff, kEmsDriverSeg}, EmsServices);
  SetVector(0x67, FarPtr{kEmsEntryOff, kEmsDriverSeg});
}

}  // namespace pc
