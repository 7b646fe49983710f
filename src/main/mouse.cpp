/*
 * Asks interrupt 33h for a mouse reset and keeps whether AL came back nonzero.
 */
#include "main/mouse.h"

#include "platform/core/cpu.h"

uint8_t MousePresent = 0;

void MouseStart() {
  pc::Regs r;
  r.ax = 0x0000;
  pc::Intr(0x33, r);
  MousePresent = r.al != 0;
}
