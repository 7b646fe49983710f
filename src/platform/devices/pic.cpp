/*
 * Keeps request, mask and in-service bits for two chips of eight lines and picks the vector to
 * serve next. Each change to these bits ends in Recompute, which caches the winner.
 * TakeDeliverable serves that cached choice, and the line then holds back itself and lower
 * priorities until Eoi clears it.
 */
#include "platform/devices/pic.h"

#include <bit>

namespace pc {

namespace detail {
// ThePic() dereferences this, so it must be set before a device raises a line.
Pic* g_pic = nullptr;
}

namespace {
constexpr uint8_t kCascadeLine = 2;
}

Pic::Pic() {
  // As the BIOS leaves them: timer, keyboard and the cascade open; the slave's lines shut.
  imr_[0] = 0xB8;
  imr_[1] = 0xFF;
  irr_[0] = irr_[1] = isr_[0] = isr_[1] = 0;
  read_isr_[0] = read_isr_[1] = false;
  eois_[0] = eois_[1] = 0;
  Recompute();
}

bool Pic::Claims(uint16_t port) const {
  return port == 0x20 || port == 0x21 || port == 0xA0 || port == 0xA1;
}

int Pic::Highest(uint8_t bits) { return bits ? std::countr_zero(bits) : -1; }

uint8_t Pic::In8(uint16_t port) {
  int chip = port >= 0xA0 ? 1 : 0;
  if (port & 1) return imr_[chip];
  return read_isr_[chip] ? isr_[chip] : irr_[chip];
}

void Pic::Out8(uint16_t port, uint8_t value) {
  // The master's end of interrupt, which every timer interrupt ends with.
  if (port == 0x20 && value == 0x20) return Eoi(0, -1);
  int chip = port >= 0xA0 ? 1 : 0;
  if (port & 1) {
    imr_[chip] = value;
    Recompute();
    return;
  }
  if ((value & 0x18) == 0x08) {  // OCW3: which register a read returns
    // 0x0B selects the in-service bits and 0x0A the requests; without bit 1 the choice stays.
    if (value & 0x02) read_isr_[chip] = value & 0x01;
    return;
  }
  if ((value & 0x18) == 0x00) {  // OCW2
    uint8_t cmd = value & 0xE0;
    if (cmd == 0x20)
      Eoi(chip, -1);
    else if (cmd == 0x60)
      Eoi(chip, value & 7);
  }
}

void Pic::Eoi(int chip, int level) {
  ++eois_[chip];
  // Without a named level the highest line in service ends; if there is none, only the count
  // changes.
  if (level < 0) level = Highest(isr_[chip]);
  if (level >= 0) isr_[chip] &= uint8_t(~(1 << level));
  Recompute();
}

void Pic::Raise(int irq) {
  if (irq < 8)
    irr_[0] |= uint8_t(1 << irq);
  else
    irr_[1] |= uint8_t(1 << (irq - 8));
  Recompute();
}

void Pic::Recompute() {
  ready_line_ = ready_slave_ = -1;
  int slave = Highest(irr_[1] & ~imr_[1]);
  int slave_busy = Highest(isr_[1]);
  bool slave_ready = slave >= 0 && (slave_busy < 0 || slave < slave_busy);
  uint8_t requests = irr_[0] & ~imr_[0] & ~(1 << kCascadeLine);
  if (slave_ready && !(imr_[0] & (1 << kCascadeLine))) requests |= 1 << kCascadeLine;
  int line = Highest(requests);
  int busy = Highest(isr_[0]);
  // Strictly higher priority is needed, so while the cascade is in service further slave lines
  // wait for the master's end of interrupt too.
  if (line >= 0 && (busy < 0 || line < busy)) {
    ready_line_ = line;
    if (line == kCascadeLine) ready_slave_ = slave;
  }
  ClockRequestChanged(ready_line_ >= 0, InterruptsEnabled());
}

int Pic::TakeDeliverable() {
  int line = ready_line_;
  if (line < 0) return -1;
  int vector;
  isr_[0] |= uint8_t(1 << line);
  if (line == kCascadeLine) {
    isr_[1] |= uint8_t(1 << ready_slave_);
    irr_[1] &= uint8_t(~(1 << ready_slave_));
    vector = 0x70 + ready_slave_;
  } else {
    irr_[0] &= uint8_t(~(1 << line));
    vector = 0x08 + line;
  }
  Recompute();
  return vector;
}

}  // namespace pc
