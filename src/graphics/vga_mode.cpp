#include "graphics/vga_mode.h"

#include "platform/core/cpu.h"
#include "platform/rtl/heap.h"

bool InGraphics = false;

bool VGAPresent() {
  // The state information the BIOS writes; only the function's answer in AL counts.
  pc::FarPtr Buffer = pc::GetMem(64);
  pc::Regs r;
  r.ax = 0x1B00;
  r.bx = 0;
  r.es = Buffer.seg;
  r.di = Buffer.off;
  pc::Intr(0x10, r);
  pc::FreeMem(Buffer, 64);
  return r.al == 0x1B;
}

void SetGraphicsMode(uint8_t Mode) {
  if (InGraphics) return;
  pc::Regs r;
  r.ah = 0x00;
  r.al = Mode;
  pc::Intr(0x10, r);
  InGraphics = true;
}

void SetTextMode() {
  if (!InGraphics) return;
  pc::Regs r;
  r.ax = 0x0003;
  pc::Intr(0x10, r);
  InGraphics = false;
}
