/*
 * Loads run-length coded pictures and their palettes from a resource library into conventional or
 * expanded memory. LoadPicture finds the entry, reads its header, has AllocPicture fill in the
 * block, then unpacks the codes into it. LoadPalette reads the same header but stops at the
 * palette.
 */
#include "graphics/picture_loader.h"

#include <cstring>
#include <string>

#include "graphics/vga_mode.h"
#include "graphics/vga_screen.h"
#include "input/keyboard.h"
#include "platform/dos/dos_services.h"
#include "platform/rtl/heap.h"
#include "util/console_out.h"
#include "util/errors.h"

namespace {

constexpr uint16_t VGAUnit = 253;
constexpr uint16_t MemoryRequestError = 18;
constexpr uint16_t NotInLibraryError = 21;

struct __attribute__((packed)) PictureHeader {
  int16_t X1;
  int16_t Y1;
  int16_t X2;
  int16_t Y2;
  uint8_t Unused1[2];
  uint8_t PaletteFlag;  // 0: a palette block follows
  uint8_t Unused2[9];
};
static_assert(sizeof(PictureHeader) == 20);

// Reads the header at the entry's data and the palette block when there is one.
bool ReadHeader(LibraryFile& Lib, int32_t Offset, PictureHeader& Header, PaletteBlock& Pal) {
  BufSeek(Lib.File, Offset);
  BufRead(Lib.File, &Header, sizeof(Header));
  // Pal is left untouched here, and the file stands at the first pixel code.
  if (Header.PaletteFlag != 0) return false;
  BufRead(Lib.File, &Pal, sizeof(Pal));
  return true;
}

}  // namespace

void LoadPicture(LibraryFile& Lib, std::string_view Name, PictureRecord& Pic, int16_t X, int16_t Y,
                 uint8_t Tag, int16_t HotX, int16_t HotY, uint8_t Where) {
  int32_t offset, size;
  if (!LibFindEntry(Lib.Directory, Name, offset, size)) {
    // Alt-X stops the library's directory read early: the program is ending, not broken.
    if (QuitFlag != 0) return;
    RaiseError(VGAUnit, NotInLibraryError);
  }
  PictureHeader header;
  PaletteBlock palette;
  // The entry's size includes what precedes the codes: 20 bytes of header, plus 800 of palette
  // when present.
  int32_t consumed = ReadHeader(Lib, offset, header, palette) ? 820 : 20;
  if (header.X1 != 0 && header.Y1 == 0 && header.X2 == 0 && header.Y2 == 0) return;
  // Both corners belong to the picture, so 0 to 319 is 320 pixels wide.
  auto width = int16_t(header.X2 - header.X1 + 1);
  auto height = int16_t(header.Y2 - header.Y1 + 1);
  // A size that cannot describe a buffer is refused before anything is stored.
  if (width <= 0 || height <= 0 || int32_t(width) * height > 0xFFFF) {
    RaiseError(VGAUnit, MemoryRequestError);
  }
  Pic.X = X == Centred ? int16_t((320 - width) / 2) : X;
  Pic.Y = Y == Centred ? int16_t((200 - height) / 2) : Y;
  Pic.Width = width;
  Pic.Height = height;
  Pic.Tag = Tag;
  Pic.HotX = HotX;
  Pic.HotY = HotY;
  AllocPicture(Where, Pic, width, height);
  // For an EMS picture this lies in the page frame, where EMMAlloc has just mapped the bank.
  uint8_t* buffer = pc::Ptr(Pic.Block.address);
  uint32_t pos = 0;
  // Codes beyond Width x Height are read and dropped.
  auto store = [&](uint8_t colour, uint32_t count) {
    for (; count > 0; --count, ++pos) {
      if (pos < Pic.Block.size) buffer[pos] = colour;
    }
  };
  do {
    uint8_t b;
    BufRead(Lib.File, &b, 1);
    consumed += 1;
    // FFh starts a run of colour, then count: FF 07 05 stores five pixels of colour 7. A single
    // pixel of colour 255 therefore has to be coded as a run.
    if (b == 0xFF) {
      uint8_t run[2];
      BufRead(Lib.File, run, 2);
      consumed += 2;
      store(run[0], run[1]);
    } else {
      store(b, 1);
    }
  } while (consumed < size);
}

void LoadPalette(LibraryFile& Lib, std::string_view Name, PaletteBlock& Pal) {
  int32_t offset, size;
  if (!LibFindEntry(Lib.Directory, Name, offset, size)) return;
  PictureHeader header;
  PaletteBlock palette;
  if (ReadHeader(Lib, offset, header, palette)) {
    Pal = palette;
  } else {
    std::memset(&Pal, 63, sizeof(Pal));
  }
}

void AllocPicture(uint8_t Where, PictureRecord& Pic, int16_t Width, int16_t Height) {
  auto size = uint16_t(Width * Height);
  Pic.Block.where = Where;
  // The size stays 0 until memory is found. With a Where other than 0 or 1 it remains 0, and
  // LoadPicture then drops each pixel.
  Pic.Block.size = 0;
  if (Where == 0) {
    if (size >= pc::MemAvail()) RaiseError(VGAUnit, MemoryRequestError);
    if (DebugMemReport) MemoryReport();
    Pic.Block.address = pc::TryGetMem(size);
    if (DebugMemReport) MemoryReport();
    if (Pic.Block.address.IsNull()) RaiseError(VGAUnit, MemoryRequestError);
    Pic.Block.size = size;
    Pic.Block.bank = 0;
    Pic.Block.offset = 0;
  } else if (Where == 1) {
    if (int32_t(size) >= EMMAvail()) RaiseError(VGAUnit, MemoryRequestError);
    // Set before the call, because EMMAlloc takes the request from this field.
    Pic.Block.size = size;
    EMMAlloc(Pic.Block);
  }
}

void MemoryReport() {
  // The report needs text mode. Setting the graphics mode again reloads the BIOS colours, so the
  // palette has to be sent once more.
  SetTextMode();
  pc::WriteStdout("Free Memory = " + NumToStr(int32_t(pc::MemAvail())) + "\r\n");
  pc::WriteStdout("EMM Avail = " + NumToStr(EMMAvail()) + "\r\n");
  ReadKeyProc();
  SetGraphicsMode(GraphicsMode);
  SetPalette();
}
