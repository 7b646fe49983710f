/*
 * Checks what the machine offers before a program hooks anything: code behind all 256 vectors, an
 * acknowledgement for a stray interrupt line, and a mouse service that depends on the settings.
 */
#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/ports.h"
#include "platform/devices/pic.h"

namespace pc {
namespace {

TEST(BiosVectors, EveryVectorPointsAtCode) {
  Boot(MachineSettings{});
  for (int n = 0; n < 256; ++n) EXPECT_NE(CodeAt(GetVector(uint8_t(n))), nullptr) << n;
}

TEST(BiosVectors, AnUnhookedInterruptLineIsAcknowledged) {
  Boot(MachineSettings{});
  OutB(0xA1, 0xF7);  // IRQ 11 open, nothing hooked on INT 73h
  ThePic().Raise(11);
  Poll();
  // A bit left in service would keep the line blocked.
  EXPECT_EQ(ThePic().InService(), 0);
  EXPECT_EQ(ThePic().Requests(), 0);
}

TEST(BiosVectors, MouseResetAnswersOnlyWithAMouse) {
  for (bool mouse : {false, true}) {
    MachineSettings s;
    s.mouse = mouse;
    Boot(s);
    Regs r;
    r.ax = 0;
    Intr(0x33, r);
    // The reset answers FFFFh and two buttons.
    EXPECT_EQ(r.ax, mouse ? 0xFFFF : 0x0000) << mouse;
    EXPECT_EQ(r.bx, mouse ? 2 : 0) << mouse;
  }
}

}  // namespace
}  // namespace pc
