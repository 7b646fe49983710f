/*
 * Exercises the expanded memory driver as a DOS program would, through interrupt 67h and the page
 * frame. Ems loads the registers, raises the interrupt and hands them back; the status comes in
 * AH, where 0 means success. The fixture boots a default PC for each test, and tests that need
 * another driver boot again with their own settings. Mapping is checked by filling a page through
 * the frame and finding its bytes again wherever that page is mapped later.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/bios/bios.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/ems/ems_driver.h"

namespace pc {
namespace {

Regs Ems(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.dx = dx;
  Intr(0x67, r);
  return r;
}

// The frame has room for physical pages 0 to 3. With pages of 16 KB, page 3 starts at offset
// C000h, and a 4 would wrap to offset 0.
uint8_t* Frame(int physical) {
  return Ptr(FarPtr{uint16_t(physical * kEmsPageBytes), kEmsFrameSeg});
}

bool NamedAtVectorSegment() {
  return std::memcmp(Ptr(FarPtr{0x0A, GetVector(0x67).seg}), "EMMXXXX0", 8) == 0;
}

class EmsDriver : public ::testing::Test {
 protected:
  void SetUp() override { Boot(MachineSettings{}); }
};

TEST_F(EmsDriver, HeaderNameSitsAtTheVectorsSegment) {
  EXPECT_EQ(GetVector(0x67).seg, kEmsDriverSeg);
  EXPECT_TRUE(NamedAtVectorSegment());
  Regs r = Ems(0x4000);
  EXPECT_EQ(r.ah, 0x00);
  r = Ems(0x4100);
  EXPECT_EQ(r.ah, 0x00);
  EXPECT_EQ(r.bx, kEmsFrameSeg);
}

TEST_F(EmsDriver, AbsentDriverLeavesABareIret) {
  // The fixture has already booted a PC with the driver, so this second Boot must also leave no
  // driver name behind in memory.
  MachineSettings s;
  s.ems = false;
  Boot(s);
  EXPECT_EQ(GetVector(0x67), kBiosIret);
  EXPECT_FALSE(NamedAtVectorSegment());
  EXPECT_NE(std::memcmp(Ptr(FarPtr{0x0A, kEmsDriverSeg}), "EMMXXXX0", 8), 0);
  EXPECT_EQ(Ems(0x4600).ax, 0x4600);  // nothing answers
}

TEST_F(EmsDriver, VersionAndPageCountFollowTheSettings) {
  // The version is two decimal digits in one byte: 0x32 is 3.2 and 0x40 is 4.0.
  for (auto [version, pages] : {std::pair<uint8_t, uint16_t>{0x32, 64}, {0x40, 128}}) {
    MachineSettings s;
    s.ems_version = version;
    s.ems_pages = pages;
    Boot(s);
    Regs r = Ems(0x4600);
    EXPECT_EQ(r.ah, 0);
    EXPECT_EQ(r.al, version);
    r = Ems(0x4200);
    EXPECT_EQ(r.bx, pages);
    EXPECT_EQ(r.dx, pages);
  }
}

TEST_F(EmsDriver, AllocatedPagesKeepTheirContentsThroughMapping) {
  Regs r = Ems(0x4300, 10);
  ASSERT_EQ(r.ah, 0);
  uint16_t handle = r.dx;
  EXPECT_NE(handle, 0);
  EXPECT_EQ(Ems(0x4200).bx, 502);
  EXPECT_EQ(Ems(0x4B00).bx, 2);  // with the system's handle 0

  ASSERT_EQ(Ems(0x4400, 3, handle).ah, 0);  // logical 3 at physical 0
  std::memset(Frame(0), 0x33, kEmsPageBytes);
  ASSERT_EQ(Ems(0x4400, 4, handle).ah, 0);
  // The 0x33 bytes left the frame with logical page 3; page 4 is fresh and reads zero.
  EXPECT_EQ(Frame(0)[100], 0x00);
  std::memset(Frame(0), 0x44, kEmsPageBytes);

  // Map multiple: logical 4, 3, 9, 0 at physical 0 to 3.
  FarPtr req = StaticData(16);
  // Each pair is a logical page and then its physical page. The list is copied into the PC's own
  // memory because the driver finds it through DS:SI.
  const uint16_t pairs[8] = {4, 0, 3, 1, 9, 2, 0, 3};
  std::memcpy(Ptr(req), pairs, sizeof pairs);
  Regs m;
  m.ax = 0x5000;
  m.cx = 4;
  m.dx = handle;
  m.ds = req.seg;
  m.si = req.off;
  Intr(0x67, m);
  ASSERT_EQ(m.ah, 0);
  EXPECT_EQ(Frame(0)[kEmsPageBytes - 1], 0x44);
  EXPECT_EQ(Frame(1)[0], 0x33);
  EXPECT_EQ(Frame(2)[0], 0x00);

  EXPECT_EQ(Ems(0x4500, 0, handle).ah, 0);
  EXPECT_EQ(Ems(0x4200).bx, 512);
  EXPECT_EQ(Ems(0x4B00).bx, 1);
}

TEST_F(EmsDriver, ErrorsCarryTheirStatus) {
  uint16_t handle = Ems(0x4300, 4).dx;
  struct Case {
    const char* what;
    uint16_t ax, bx, dx;
    uint8_t status;
  } cases[] = {
      {"zero pages", 0x4300, 0, 0, 0x89},
      {"more than the total", 0x4300, 513, 0, 0x87},
      {"more than are free", 0x4300, 509, 0, 0x88},
      {"map with a bad handle", 0x4400, 0, 77, 0x83},
      {"map a page the handle lacks", 0x4400, 4, handle, 0x8A},
      {"map at physical page 4", 0x4404, 0, handle, 0x8B},
      {"free a bad handle", 0x4500, 0, 77, 0x83},
      {"undefined function", 0x6100, 0, 0, 0x84},
      {"map multiple by segments", 0x5001, 0, handle, 0x8F},
  };
  // With 4 of 512 pages taken, 513 exceeds the total (87h), while 509 exceeds just the 508 that
  // are free (88h). The handle owns logical pages 0 to 3, so 4 is the first it lacks.
  for (const Case& c : cases) EXPECT_EQ(Ems(c.ax, c.bx, c.dx).ah, c.status) << c.what;
  EXPECT_EQ(Ems(0x4200).bx, 508);  // no failed call took pages
}

}  // namespace
}  // namespace pc
