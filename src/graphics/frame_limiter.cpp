/*
 * Runs two independent frame clocks from a sped-up timer interrupt. GraphicsStart installs
 * FrameTimerHandler, which counts ticks and raises FrameDue and FrameDue2 when their periods have
 * passed; the handler never clears them. OldInt08 must already hold the earlier vector, since
 * ticks are passed on to it.
 */
#include "graphics/frame_limiter.h"

#include <cmath>

#include "ems/emm.h"
#include "graphics/vga_mode.h"
#include "graphics/vga_screen.h"
#include "input/timer_services.h"
#include "platform/core/ports.h"
#include "platform/dos/dos_services.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "util/console_out.h"
#include "util/int1c.h"

pc::Volatile<uint8_t> FrameDue;
pc::Volatile<uint8_t> FrameDue2;

namespace {

uint16_t Rate1 = 30;
pc::Volatile<int16_t> Period1;
int16_t Count1 = 1;
uint16_t Rate2 = 50;
pc::Volatile<int16_t> Period2;
int16_t Count2 = 1;

pc::ExitProcedure SavedExitProc = nullptr;

int16_t TicksPerFrame(uint16_t Rate) {
  // The timer runs at about 1001 ticks a second, so rate 30 gives 33 ticks and rate 50 gives 20.
  // Rate must not be 0.
  return int16_t(std::trunc(TimerMultiplier * 18.207 / Rate));
}

void GraphicsExitProc() {
  pc::ExitProc = SavedExitProc;
  // The rate drops before the old handler gets its vector back, so that handler is not called at
  // the raised rate.
  SetTimer0Rate(1);
  pc::SetIntVec(0x08, OldInt08);
  if (VerboseLog != 0) ConWriteLn("Restored vector 08h.", 0x0F);
  pc::FreeMem(VirtualScreen, 64000);
  if (VerboseLog != 0) ConWriteLn("Deallocated virtual screen.", 0x0F);
}

}  // namespace

void FrameTimerHandler(pc::Regs&) {
  if (Period2 <= ++Count2) {
    Count2 = 0;
    FrameDue2 = 1;
  }
  if (Period1 <= ++Count1) {
    Count1 = 0;
    FrameDue = 1;
  }
  TimerChainCount -= 1;
  if (TimerChainCount == 0) {
    TimerChainCount = TimerRate;
    // The BIOS handler acknowledges the ticks it is given.
    pc::CallAsInterrupt(OldInt08);
  } else {
    pc::DisableInterrupts();
    // Ends the interrupt at the controller; without this no further timer ticks would arrive.
    pc::OutB(0x20, 0x20);
  }
}

void SetFrameRate(uint16_t Rate) {
  Period1 = TicksPerFrame(Rate);
  Rate1 = Rate;
}

void SetFrameRate2(uint16_t Rate) {
  Period2 = TicksPerFrame(Rate);
  Rate2 = Rate;
}

void GraphicsStart() {
  InGraphics = false;
  InitVGAScreen();
  Rate1 = 30;
  Period1.Set(1);
  Count1 = 1;
  FrameDue.Set(1);
  Rate2 = 50;
  Period2.Set(1);
  Count2 = 1;
  FrameDue2.Set(1);

  pc::SetIntVec(0x08, pc::CodeAddress(FrameTimerHandler));
  SetTimer0Rate(TimerMultiplier);
  SetFrameRate(Rate1);
  SetFrameRate2(Rate2);
  if (VerboseLog != 0) ConWriteLn("Frame limiter installed.", 0x0F);
  SavedExitProc = pc::ExitProc;
  pc::ExitProc = GraphicsExitProc;
}
