/*
 * Puts the text screen and the start directory back when the program ends, and prints a report if
 * it ended on an error. Both exit procedures lead to RestoreAndReport. The guard is linked before
 * MainExitProc and so runs after it; MainExitProcInstalled keeps the guard from reporting a second
 * time.
 */
#include "main/fatal_report.h"

#include <cstdint>
#include <string>

#include "ems/emm.h"
#include "graphics/vga_mode.h"
#include "main/directories.h"
#include "platform/core/cpu.h"
#include "platform/dos/dos_services.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "util/console_out.h"
#include "util/error_texts.h"
#include "util/errors.h"

namespace {

pc::ExitProcedure SavedExitProc = nullptr;
pc::ExitProcedure GuardSavedExitProc = nullptr;
bool MainExitProcInstalled = false;

std::string UnitName(uint16_t Code) {
  switch (Code) {
    case 251:
      return "GUSHEAP";
    case 252:
      return "GUSMOD";
    case 253:
      return "VGA";
    case 254:
      return "EMM64";
    default:
      return "UNKNOWN";
  }
}

void AddressLine(pc::FarPtr At) {
  ConWriteLn("Address =" + HexWord(At.seg) + ":" + HexWord(At.off), 0x0F);
}

// Everything MainExitProc does after unchaining itself; FreeBytes is the conventional memory
// free at the end of the program.
void RestoreAndReport(uint32_t FreeBytes) {
  pc::Regs r;
  r.ah = 0x01;
  r.ch = 0x0D;
  r.cl = 0x0E;
  pc::Intr(0x10, r);
  SetTextMode();

  if (!StartDir.Empty()) {
    pc::PString<67> Dir = StartDir;
    if (Dir.Length() > 3 && Dir[Dir.Length()] == '\\') Dir = Dir.View().substr(0, Dir.Length() - 1);
    // A start directory removed while the program ran is left as it is.
    pc::SetDrive(Dir[1]);
    pc::ChDir(Dir.View());
  }

  if (pc::ExitCode == 255) {
    ConWriteLn("Execution aborted.", 0x0F);
    return;
  }
  if (pc::ExitCode == 0) return;

  // For 251 to 254 ErrorNum and ErrorMsg are printed as they already stand; other codes fill them
  // in below.
  std::string Unit = UnitName(pc::ExitCode);
  if (Unit == "UNKNOWN") {
    uint8_t n = uint8_t(pc::ExitCode);
    switch (n) {
      case 2:
      case 3:
      case 4:
      case 5:
      case 6:
      case 12:
      case 15:
      case 16:
        ErrorMsg = ErrorText(n);
        break;
      default:
        // Code 200 gives its text with " in UNKNOWN." added, and 107 gives the unknown-error text;
        // the codes listed above stand without a unit.
        if ((n >= 100 && n <= 106) || (n >= 150 && n <= 162) || (n >= 200 && n <= 214))
          ErrorMsg = std::string(ErrorText(n)) + " in " + Unit + ".";
        else
          ErrorMsg = "Unknown error in " + Unit + ".";
    }
    ErrorNum = n;
  }

  ConWriteLn("The following error occured in unit " + Unit + ".", 0x0F);
  ConWriteLn(" ", 0x0F);
  ConWriteLn("Error #" + NumToStr(ErrorNum), 0x0F);
  ConWriteLn(ErrorMsg.View(), 0x0F);
  ConWriteLn(" ", 0x0F);
  ConWriteLn("Conventional memory free: " + NumToStr(int32_t(FreeBytes)), 0x0F);
  ConWriteLn("Expanded memory free: " + NumToStr(EMMAvail()), 0x0F);
  if (!pc::ErrorAddr.IsNull())
    AddressLine(pc::ErrorAddr);
  else if (!ErrorAt.IsNull())
    AddressLine(ErrorAt);

  // Exit procedures that run after this one find no error pending.
  pc::ErrorAddr = pc::kNull;
  pc::ExitCode = 0;
}

void StartupGuardExitProc() {
  // Each exit procedure first puts back the one it displaced, so the chain moves on and does not
  // come round to it again.
  pc::ExitProc = GuardSavedExitProc;
  // The other modules' exit procedures ran first and freed their memory.
  if (!MainExitProcInstalled) RestoreAndReport(pc::MemAvailAtHalt);
}

}  // namespace

void InstallStartupGuard() {
  MainExitProcInstalled = false;
  GuardSavedExitProc = pc::ExitProc;
  pc::ExitProc = StartupGuardExitProc;
}

void InstallMainExitProc() {
  SavedExitProc = pc::ExitProc;
  pc::ExitProc = MainExitProc;
  MainExitProcInstalled = true;
}

void MainExitProc() {
  pc::ExitProc = SavedExitProc;
  RestoreAndReport(pc::MemAvail());
}
