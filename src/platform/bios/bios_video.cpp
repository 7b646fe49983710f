#include <algorithm>
#include <cstring>

#include "platform/bios/bios_data.h"
#include "platform/bios/bios_services.h"
#include "platform/bios/bios_text.h"
#include "platform/devices/vga.h"

namespace pc {

namespace {

constexpr uint8_t kTextMode = 0x03;
constexpr uint8_t kGraphicsMode = 0x13;
constexpr FarPtr kStaticFunctionality{0xF800, kBiosRomSeg};

// The static functionality table of the VGA BIOS: modes 00h-07h, 0Dh-13h, 200/350/400
// scan lines, 8 character blocks, 2 of them active, the usual services.
constexpr uint8_t kStaticFunctionalityTable[16] = {0xFF, 0xE0, 0x0F, 0,    0, 0, 0,    0x07,
                                                   0x08, 0x02, 0xFF, 0x0E, 0, 0, 0x3F, 0};

bool g_vga = true;

bool TextMode() { return bda::Byte(bda::kVideoMode) != kGraphicsMode; }

void AdvanceLine(uint8_t& row, uint8_t attr, uint8_t page) {
  if (row < 24) {
    ++row;
    return;
  }
  ScrollWindow(true, 1, attr, 0, 0, 24, 79, page);
}

void Teletype(uint8_t ch, uint8_t page) {
  uint8_t col = bda::CursorCol(page), row = bda::CursorRow(page);
  // A new line opens in the attribute under the cursor, as the BIOS scrolls.
  uint8_t attr = PeekB(TextCell(col, row, page) + 1);
  switch (ch) {
    case 0x07:
      return;  // the bell: the PC has no speaker
    case 0x08:
      if (col > 0) --col;
      break;
    case 0x0A:
      AdvanceLine(row, attr, page);
      break;
    case 0x0D:
      col = 0;
      break;
    default:
      PokeB(TextCell(col, row, page), ch);
      NoteRowStored(row);
      if (++col > 79) {
        col = 0;
        AdvanceLine(row, attr, page);
      }
      break;
  }
  bda::SetCursor(col, row, page);
}

void WriteCharAttr(uint8_t ch, uint8_t attr, uint16_t count, uint8_t page) {
  FarPtr cell = TextCell(bda::CursorCol(page), bda::CursorRow(page), page);
  // Cells follow one another through the rows, within the text memory.
  uint32_t room = (kTextMemoryBytes - cell.off) / 2;
  NoteTextStored();
  for (uint32_t i = 0; i < std::min<uint32_t>(count, room); ++i) {
    PokeW(cell, uint16_t(attr << 8 | ch));
    cell.off = uint16_t(cell.off + 2);
  }
}

void SetModeFields(uint8_t mode) {
  bool text = mode == kTextMode;
  bda::SetByte(bda::kVideoMode, mode);
  bda::SetWord(bda::kColumns, text ? 80 : 40);
  bda::SetWord(bda::kPageSize, text ? kTextPageBytes : 0xFA00);
  bda::SetWord(bda::kPageStart, 0);
  for (uint8_t p = 0; p < 8; ++p) bda::SetCursor(0, 0, p);
  bda::SetWord(bda::kCursorShape, 0x0607);
  bda::SetByte(bda::kActivePage, 0);
  bda::SetWord(bda::kCrtcPort, 0x3D4);
  bda::SetByte(bda::kModeControl, text ? 0x29 : 0x09);
  bda::SetByte(bda::kPaletteReg, text ? 0x30 : 0x3F);
  bda::SetByte(bda::kRowsMinus1, 24);
  bda::SetWord(bda::kCharHeight, text ? 16 : 8);
}

void SetVideoMode(uint8_t al) {
  uint8_t mode = al & 0x7F;
  if (mode != kTextMode && mode != kGraphicsMode) return;
  if (!TextMode()) TheVga().KeepFrame();
  SetModeFields(mode);
  bool keep_memory = al & 0x80;
  if (!keep_memory && mode == kTextMode) {
    for (uint16_t off = 0; off < kTextMemoryBytes; off += 2) PokeW(FarPtr{off, kTextSeg}, 0x0720);
    NoteTextStored();
  } else if (!keep_memory) {
    std::memset(Ptr(FarPtr{0, kVgaGraphicsSeg}), 0, 0x10000);
  }
  TheVga().LoadDefaultPalette(mode);
}

void FunctionalityState(Regs& r) {
  if (!g_vga) return;  // no VGA BIOS: AL comes back as it went in
  uint8_t* buf = Ptr(FarPtr{r.di, r.es});
  std::memset(buf, 0, 64);
  bool text = TextMode();
  PokeD(FarPtr{r.di, r.es}, uint32_t(kStaticFunctionality.seg) << 16 | kStaticFunctionality.off);
  buf[0x04] = bda::Byte(bda::kVideoMode);
  // Columns to the palette register: the same fields in the same order as in the data area.
  std::memcpy(buf + 0x05, Ptr(bda::Field(bda::kColumns)), bda::kPaletteReg + 1 - bda::kColumns);
  buf[0x22] = uint8_t(bda::Byte(bda::kRowsMinus1) + 1);
  std::memcpy(buf + 0x23, Ptr(bda::Field(bda::kCharHeight)), 2);
  buf[0x25] = 0x08;  // VGA with a colour display
  buf[0x27] = text ? 16 : 0;
  buf[0x28] = text ? 0 : 1;  // 256 colours
  buf[0x29] = text ? 8 : 1;
  buf[0x2A] = text ? 2 : 0;  // 400 or 200 scan lines
  buf[0x2D] = 0x31;          // all modes on all displays, cursor emulation, blink
  buf[0x31] = 0x03;          // 256 KB of display memory
  r.al = 0x1B;
}

void VideoServices(Regs& r) {
  uint8_t page = r.bh & 7;
  switch (r.ah) {
    case 0x00:
      SetVideoMode(r.al);
      break;
    case 0x01:
      bda::SetWord(bda::kCursorShape, r.cx);
      break;
    case 0x02:
      bda::SetCursor(r.dl, r.dh, page);
      break;
    case 0x03:
      r.dl = bda::CursorCol(page);
      r.dh = bda::CursorRow(page);
      r.cx = bda::Word(bda::kCursorShape);
      break;
    case 0x06:
    case 0x07:
      if (TextMode()) ScrollWindow(r.ah == 0x06, r.al, r.bh, r.ch, r.cl, r.dh, r.dl);
      break;
    case 0x08:
      if (TextMode()) r.ax = PeekW(TextCell(bda::CursorCol(page), bda::CursorRow(page), page));
      break;
    case 0x09:
      if (TextMode()) WriteCharAttr(r.al, r.bl, r.cx, page);
      break;
    case 0x0E:
      if (TextMode()) Teletype(r.al, bda::Byte(bda::kActivePage));
      break;
    case 0x0F:
      r.al = bda::Byte(bda::kVideoMode);
      r.ah = uint8_t(bda::Word(bda::kColumns));
      r.bh = bda::Byte(bda::kActivePage);
      break;
    case 0x1B:
      if (r.al == 0x00) FunctionalityState(r);
      break;
    default:
      break;
  }
}

}  // namespace

void InstallVideoServices(const MachineSettings& settings) {
  g_vga = settings.vga;
  std::memcpy(Ptr(kStaticFunctionality), kStaticFunctionalityTable,
              sizeof kStaticFunctionalityTable);
  InstallRomHandler(0x10, VideoServices);
  // Power-on leaves mode 3; the VGA's own start clears its screen and loads its DAC.
  SetModeFields(kTextMode);
}

}  // namespace pc
