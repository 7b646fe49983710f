/*
 * Emulates the palette ports and the beam status, and gives the host its view of the screen.
 * Palette bytes pass through three-step sequences, with separate indexes for reading and writing.
 * The status is worked out from the clock at each read, so no timer events are needed. Mode and
 * cursor come from the BIOS data area, text and pixels straight from guest memory.
 */
#include "platform/devices/vga.h"

#include <memory>

#include "platform/bios/bios_data.h"
#include "platform/bios/bios_text.h"
#include "platform/core/clock.h"
#include "platform/devices/vga_palettes.h"

namespace pc {

namespace {

constexpr uint16_t kDacMask = 0x3C6;
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kInputStatus1 = 0x3DA;

constexpr uint8_t kDisplayDisabled = 0x01;
constexpr uint8_t kVerticalRetrace = 0x08;

}  // namespace

Vga::Vga() { LoadDefaultPalette(0x03); }

bool Vga::Claims(uint16_t port) const {
  return (port >= 0x3C0 && port <= 0x3CF) || port == 0x3D4 || port == 0x3D5 ||
         port == kInputStatus1;
}

uint8_t Vga::In8(uint16_t port) {
  switch (port) {
    case kInputStatus1:
      return InputStatus();
    case kDacMask:
      return 0xFF;
    case kDacReadIndex:
      return reading_ ? 0x03 : 0x00;
    case kDacWriteIndex:
      return write_index_;
    case kDacData: {
      const DacEntry& e = dac_[read_index_];
      uint8_t v = read_step_ == 0 ? e.r : read_step_ == 1 ? e.g : e.b;
      // After blue the index moves on, so a whole palette can be read after setting it once; being
      // 8 bits wide, it wraps from 255 to 0.
      if (++read_step_ == 3) {
        read_step_ = 0;
        ++read_index_;
      }
      return v;
    }
    default:
      return 0x00;
  }
}

void Vga::Out8(uint16_t port, uint8_t value) {
  switch (port) {
    case kDacReadIndex:
      read_index_ = value;
      read_step_ = 0;
      reading_ = true;
      break;
    case kDacWriteIndex:
      write_index_ = value;
      // A new index drops a half-written colour, so the next byte is red again.
      write_step_ = 0;
      reading_ = false;
      break;
    case kDacData:
      latch_[write_step_] = value & 0x3F;
      if (++write_step_ == 3) {
        // The entry changes only once all three parts are in, so a partly sent colour is never
        // shown.
        dac_[write_index_] = DacEntry{latch_[0], latch_[1], latch_[2]};
        write_step_ = 0;
        ++write_index_;
      }
      break;
    default:
      break;  // sequencer, attribute, graphics and CRTC registers keep their modes
  }
}

uint8_t Vga::InputStatus() const {
  // Lines since power-on, and how far into the current line the beam is.
  uint64_t scaled = Now() * kLineHz;
  uint64_t line = scaled / kUnitsPerSecond;
  double into_line = double(scaled % kUnitsPerSecond) / double(kUnitsPerSecond);
  int frame_line = int(line % kFrameLines);
  uint8_t status = 0;
  if (frame_line >= kVisibleLines || into_line >= kDisplayedFraction) status |= kDisplayDisabled;
  if (frame_line >= kRetraceFirstLine && frame_line <= kRetraceLastLine) status |= kVerticalRetrace;
  return status;
}

void Vga::LoadDefaultPalette(uint8_t mode) {
  dac_ = mode == 0x13 ? DefaultPalette256() : DefaultPaletteEga();
  // The port sequences restart too, so a triple begun before the mode set cannot spill into the
  // new palette.
  write_index_ = write_step_ = read_index_ = read_step_ = 0;
  reading_ = false;
}

uint8_t Vga::Mode() const { return bda::Byte(bda::kVideoMode); }

// Colour 6 goes through entry 0x14, for example, and follows whatever the guest has loaded there.
DacEntry Vga::TextColour(uint8_t colour) const { return dac_[kAttributePalette[colour & 0x0F]]; }

const uint8_t* Vga::TextCells() const { return Ptr(FarPtr{0, kTextSeg}); }

const uint8_t* Vga::Pixels() const { return Ptr(FarPtr{0, kVgaGraphicsSeg}); }

void Vga::KeepFrame() {
  const uint8_t* pixels = Pixels();
  // Pixels and palette are both copied, so later changes to either leave the kept frame as it was.
  last_frame_ = Frame{{pixels, pixels + kGraphicsWidth * kGraphicsHeight}, dac_};
}

int Vga::CursorCol() const { return bda::CursorCol(bda::Byte(bda::kActivePage)); }

int Vga::CursorRow() const { return bda::CursorRow(bda::Byte(bda::kActivePage)); }

// Bit 5 of the shape's second byte hides the cursor: 0x20 hides it, 0x07 shows it.
bool Vga::CursorShown() const { return !(bda::Byte(bda::kCursorShape + 1) & 0x20); }

std::unique_ptr<Vga> InstallVga(const MachineSettings&) {
  auto vga = std::make_unique<Vga>();
  AttachDevice(vga.get());
  // The screen as the power-on mode set leaves it: blanks in light grey.
  for (uint16_t cell = 0; cell < 0x4000; ++cell)
    PokeW(FarPtr{uint16_t(cell * 2), kTextSeg}, 0x0720);
  NoteTextStored();
  return vga;
}

}  // namespace pc
