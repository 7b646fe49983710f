#include "platform/bios/bios_data.h"
#include "platform/bios/bios_services.h"
#include "platform/core/clock.h"
#include "platform/core/cpu.h"
#include "platform/core/ports.h"

namespace pc {

namespace {

EventId g_event_wait = 0;

Time MicrosecondsToTime(uint32_t us) { return Time(us) * kPitHz / 1000; }

uint32_t CxDx(const Regs& r) { return uint32_t(r.cx) << 16 | r.dx; }

// IRQ 0: the time of day, the user tick, then the end-of-interrupt.
void TimerTick(Regs&) {
  uint32_t ticks = PeekD(bda::Field(bda::kTicks)) + 1;
  if (ticks >= bda::kTicksPerDay) {
    ticks = 0;
    bda::SetByte(bda::kMidnight, 1);
  }
  PokeD(bda::Field(bda::kTicks), ticks);
  CallAsInterrupt(GetVector(0x1C));
  OutB(0x20, 0x20);
}

void EventWait(Regs& r) {
  if (r.al == 0x01) {
    Cancel(g_event_wait);
    bda::SetByte(bda::kWaitActive, 0);
    r.SetCarry(false);
    return;
  }
  if (r.al != 0x00) {
    r.ah = 0x86;
    r.SetCarry(true);
    return;
  }
  if (bda::Byte(bda::kWaitActive) & 0x01) {  // one interval at a time; AH comes back as asked
    r.SetCarry(true);
    return;
  }
  FarPtr flag{r.bx, r.es};
  At<FarPtr>(bda::Field(bda::kWaitFlagPtr)) = flag;
  bda::SetByte(bda::kWaitActive, 0x01);
  g_event_wait = ScheduleAt(Now() + MicrosecondsToTime(CxDx(r)), [] {
    FarPtr target = At<FarPtr>(bda::Field(bda::kWaitFlagPtr));
    PokeB(target, uint8_t(PeekB(target) | 0x80));
    bda::SetByte(bda::kWaitActive, 0);
  });
  r.SetCarry(false);
}

void Wait(Regs& r) {
  // The BIOS waits with interrupts enabled, so the timer and the keyboard keep running.
  EnableInterrupts();
  WaitUntil(Now() + MicrosecondsToTime(CxDx(r)));
  r.SetCarry(false);
}

void SystemServices(Regs& r) {
  switch (r.ah) {
    case 0x83:
      EventWait(r);
      break;
    case 0x86:
      Wait(r);
      break;
    default:
      r.ah = 0x86;  // function not supported
      r.SetCarry(true);
      break;
  }
}

}  // namespace

void InstallTimerServices() {
  g_event_wait = 0;
  InstallRomHandler(0x08, TimerTick);
  InstallRomHandler(0x15, SystemServices);
}

}  // namespace pc
