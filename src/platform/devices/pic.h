// The 8259 pair: masks at 21h/A1h, request and in-service bits, fixed priorities
// (IRQ 0 highest, the slave's lines at the place of IRQ 2) and end-of-interrupt.
#pragma once

#include <cstdint>

#include "platform/core/ports.h"

namespace pc {

class Pic : public PortDevice {
 public:
  Pic();
  bool Claims(uint16_t port) const override;
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;

  // A device raises its line (edge): the request is held until the line is served.
  void Raise(int irq);
  // The vector of the highest-priority request that the masks and the lines in service
  // let through, or -1; taking it moves the request to in service.
  int TakeDeliverable();
  // Whether TakeDeliverable would give a vector: kept up to date on every change.
  bool HasDeliverable() const { return ready_line_ >= 0; }

  uint16_t Mask() const { return uint16_t(imr_[0] | (imr_[1] << 8)); }
  uint16_t InService() const { return uint16_t(isr_[0] | (isr_[1] << 8)); }
  uint16_t Requests() const { return uint16_t(irr_[0] | (irr_[1] << 8)); }
  // End-of-interrupt commands received at the master (20h) and the slave (A0h).
  uint64_t MasterEois() const { return eois_[0]; }
  uint64_t SlaveEois() const { return eois_[1]; }

 private:
  static int Highest(uint8_t bits);
  void Eoi(int chip, int level);
  void Recompute();
  int ready_line_ = -1;  // master line (or cascade) that would be served next
  int ready_slave_ = -1;
  uint8_t imr_[2], irr_[2], isr_[2];
  bool read_isr_[2];
  uint64_t eois_[2];
};

namespace detail {
extern Pic* g_pic;
}
inline Pic& ThePic() { return *detail::g_pic; }

}  // namespace pc
