// The VGA: text memory at B800, mode 13h at A000, the DAC and the status port.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/machine.h"
#include "platform/core/ports.h"

namespace pc {

// One DAC entry: 6-bit red, green and blue.
struct DacEntry {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const DacEntry&, const DacEntry&) = default;
};

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kGraphicsWidth = 320;
constexpr int kGraphicsHeight = 200;

// The beam: a 70 Hz frame of 449 lines at 31.469 kHz, 400 of them shown.
constexpr uint64_t kLineHz = 31469;
constexpr int kFrameLines = 449;
constexpr int kVisibleLines = 400;
constexpr int kRetraceFirstLine = 412;  // vertical retrace: two lines
constexpr int kRetraceLastLine = 413;
constexpr double kDisplayedFraction = 640.0 / 800.0;  // of a line, the rest is blanking

class Vga : public PortDevice {
 public:
  Vga();
  bool Claims(uint16_t port) const override;
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;

  // The DAC as a mode set leaves it: the 64 EGA colours in text modes, the 256-colour
  // table in mode 13h.
  void LoadDefaultPalette(uint8_t mode);

  // What the host shows.
  uint8_t Mode() const;  // the BIOS video mode: 03h text or 13h graphics
  const std::array<DacEntry, 256>& Dac() const { return dac_; }
  // A text colour 0..15 as the attribute controller sends it through the DAC.
  DacEntry TextColour(uint8_t colour) const;
  const uint8_t* TextCells() const;  // 80 x 25 cells: character, then attribute
  const uint8_t* Pixels() const;     // mode 13h: 320 x 200 palette indexes
  int CursorCol() const;             // from 0
  int CursorRow() const;
  bool CursorShown() const;

  // Mode 13h as it was shown when the BIOS last set a mode while in it.
  struct Frame {
    std::vector<uint8_t> pixels;  // 320 x 200 palette indexes
    std::array<DacEntry, 256> dac;
  };
  void KeepFrame();
  const std::optional<Frame>& LastFrame() const { return last_frame_; }

 private:
  uint8_t InputStatus() const;
  std::array<DacEntry, 256> dac_{};
  uint8_t write_index_ = 0, write_step_ = 0;
  uint8_t read_index_ = 0, read_step_ = 0;
  uint8_t latch_[3] = {};
  bool reading_ = false;
  std::optional<Frame> last_frame_;
};

Vga& TheVga();

// The VGA device; without settings.vga it still shows text (a colour card), but the
// BIOS's functionality query fails. The machine owns it.
std::unique_ptr<Vga> InstallVga(const MachineSettings& settings);

}  // namespace pc
