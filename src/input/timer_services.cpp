/*
 * Starts the keyboard and timing services and offers delays, a timer rate and a screen clear
 * through the BIOS and the ports. IODelay resets the state, links its exit procedure, measures the
 * I/O delay and only then installs the keyboard handler, which itself runs IODelayLoop and so
 * needs IOCount. At exit TimingExitProc unlinks itself and gives INT 09h back.
 */
#include "input/timer_services.h"

#include "input/keyboard.h"
#include "platform/core/cost_table.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/ports.h"
#include "platform/rtl/runtime.h"
#include "util/console_out.h"

uint16_t IOCount = 0;
uint16_t IOLoops = 0;
pc::FarPtr IOFlag{};
pc::Volatile<uint16_t> TimerRate;
pc::Volatile<uint16_t> TimerChainCount;

namespace {

pc::ExitProcedure SavedExitProc = nullptr;

void TimingExitProc() {
  pc::ExitProc = SavedExitProc;
  RestoreInt9();
}

}  // namespace

void IODelay() {
  IOCount = 0;
  IOLoops = 0;
  TimerRate.Set(0);
  TimerChainCount.Set(0);
  KeyboardStartValues();
  // The BIOS may still set the flag after a timed-out calibration, so it never moves.
  IOFlag = pc::StaticData(1);

  SavedExitProc = pc::ExitProc;
  pc::ExitProc = TimingExitProc;
  CalibrateIODelay();
  if (VerboseLog != 0)
    ConWriteLn(
        "IODelay: IOCount is " + NumToStr(IOCount) + ", IOLoops was " + NumToStr(IOLoops) + ".",
        0x0F);
  InitKeyboard();
}

// Counts how often the flag can be polled in 5000 microseconds (0x1388) and takes a 1500th of
// that: 30000 polls make IOCount 20. Results below 1 become 1.
void CalibrateIODelay() {
  pc::PokeB(IOFlag, 0);
  pc::Regs r;
  r.ax = 0x8300;
  r.cx = 0x0000;
  r.dx = 0x1388;
  r.es = IOFlag.seg;
  r.bx = IOFlag.off;
  pc::Intr(0x15, r);
  if (r.Carry()) {
    if (r.ah != 0) IOCount = 1;
    return;
  }
  uint32_t Clear = 0;
  for (uint32_t Polls = 65536; Polls != 0; --Polls) {
    if (pc::PeekB(IOFlag) & 0x80) {
      IOLoops = uint16_t(Clear - 1);
      IOCount = IOLoops / 1500 < 1 ? 1 : IOLoops / 1500;
      return;
    }
    pc::Spend(pc::cost::kPollPass);
    ++Clear;
  }
  IOCount = 100;
}

void IODelayLoop() {
  for (uint32_t n = IOCount == 0 ? 65536u : IOCount; n != 0; --n) asm volatile("");
}

void SetTimer0Rate(uint16_t N) {
  if (N == 0) N = 1;
  TimerRate = N;
  TimerChainCount = N;
  // N multiplies the BIOS's 18.2 ticks a second: 10 gives divisor 6553 and about 182 interrupts a
  // second.
  uint16_t Divisor = 65535 / N;
  // The timer takes the divisor as two writes, low byte first, so interrupts stay off to keep the
  // pair together.
  pc::DisableInterrupts();
  pc::OutB(0x43, 0x36);
  IODelayLoop();
  pc::OutB(0x40, uint8_t(Divisor));
  IODelayLoop();
  pc::OutB(0x40, uint8_t(Divisor >> 8));
  pc::EnableInterrupts();
  if (VerboseLog != 0)
    ConWriteLn("SetTimer0Rate: " + NumToStr(int32_t(uint32_t(N) * 182 / 10)) + " per second.",
               0x0F);
}

void BiosDelay(uint16_t Ms) {
  // The BIOS wants microseconds in CX:DX: 100 ms is 100000, or 0001:86A0.
  uint32_t Micros = uint32_t(Ms) * 1000;
  pc::Regs r;
  r.ah = 0x86;
  r.cx = uint16_t(Micros >> 16);
  r.dx = uint16_t(Micros);
  pc::Intr(0x15, r);
}

void ClearTextScreen() {
  pc::Regs r;
  r.ah = 0x02;
  r.bh = 0;
  r.dx = 0;
  pc::Intr(0x10, r);
  r = pc::Regs{};
  r.ah = 0x09;
  r.al = 0x20;
  r.bh = 0;
  r.bl = 0x07;
  // 80 by 25 cells, written from the cursor on, hence the move to the corner first.
  r.cx = 2000;
  pc::Intr(0x10, r);
}
