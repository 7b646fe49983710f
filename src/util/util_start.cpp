/*
 * Clears the error state, saves two interrupt vectors, links an exit procedure into the runtime's
 * chain, then clears the screen and writes the banner. The vectors are saved first, so they are on
 * record before the exit procedure that needs them can run. At program end that procedure passes
 * the chain on and puts vector 1Ch back.
 */
#include "util/util_start.h"

#include <cstdint>

#include "platform/core/cpu.h"
#include "platform/dos/dos_services.h"
#include "platform/rtl/runtime.h"
#include "util/console_out.h"
#include "util/errors.h"
#include "util/int1c.h"

namespace {

pc::ExitProcedure SavedExitProc = nullptr;

const char StartBanner[] =
    "                        Quorvelant...Big, Gooey, Better.                  ";
static_assert(sizeof(StartBanner) - 1 == 74);

// Every character code doubled, so the lines do not stand in the program as plain text.
constexpr uint8_t StartLine1[] = {
    0x8C, 0xDE, 0xEA, 0xE4, 0x58, 0x40, 0xE6, 0xD2, 0xF0, 0x40, 0xC2, 0xDC, 0xC8, 0x40, 0xCA, 0xD2,
    0xCE, 0xD0, 0xE8, 0x40, 0xC6, 0xD0, 0xC2, 0xDC, 0xDC, 0xCA, 0xD8, 0x40, 0x9A, 0x9E, 0x88, 0xE6,
    0x58, 0x40, 0xE0, 0xD8, 0xC2, 0xF2, 0xCA, 0xC8, 0x40, 0xE4, 0xD2, 0xCE, 0xD0, 0xE8, 0x5C};
constexpr uint8_t StartLine2[] = {0x9A, 0xC2, 0xC8, 0xCA, 0x40, 0xCC, 0xDE, 0xE4, 0x40, 0xE8,
                                  0xD0, 0xCA, 0x40, 0xAA, 0xD8, 0xE8, 0xE4, 0xC2, 0xA6, 0xDE,
                                  0xEA, 0xDC, 0xC8, 0x40, 0xC6, 0xC2, 0xE4, 0xC8, 0x5C};
static_assert(sizeof(StartLine1) == 47 && sizeof(StartLine2) == 29);

void UtilExitProc() {
  // Put back first, so the exit chain goes on with the earlier procedure and not with this one
  // again.
  pc::ExitProc = SavedExitProc;
  pc::SetIntVec(0x1C, OldInt1C);
  if (VerboseLog != 0) ConWriteLn("Restored vector 1Ch.", 0x0F);
}

template <size_t N>
void WriteStartLine(const uint8_t (&Scrambled)[N]) {
  pc::PString<255> Line(std::string_view(reinterpret_cast<const char*>(Scrambled), N));
  Unscramble(Line);
  ConWriteLn(Line.View(), 0x0F);
}

}  // namespace

void UtilStart() {
  ErrorAt = pc::kNull;
  ErrorNum = 0;
  ErrorMsg = "";
  OldInt1C = pc::GetIntVec(0x1C);
  OldInt08 = pc::GetIntVec(0x08);
  // Read before the next line overwrites it; the other way round the chain would lead back to
  // UtilExitProc.
  SavedExitProc = pc::ExitProc;
  pc::ExitProc = UtilExitProc;

  // The screen clear of its own: this module starts first and builds on no other.
  pc::Regs r;
  r.ah = 0x02;
  r.bh = 0;
  r.dx = 0;
  pc::Intr(0x10, r);
  r = pc::Regs{};
  // BIOS function 09h fills 2000 cells, 80 x 25, without moving the cursor, so the banner starts
  // at the top left.
  r.ah = 0x09;
  r.al = ' ';
  r.bh = 0;
  r.bl = 0x07;
  r.cx = 2000;
  pc::Intr(0x10, r);

  ConWriteLn(StartBanner, 0x4F);
  ConWriteLn("", 0x0F);
  WriteStartLine(StartLine1);
  WriteStartLine(StartLine2);
  ConWriteLn("", 0x00);
}
