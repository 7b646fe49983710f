/*
 * Gives the modules their start values, starts them in a fixed order and then runs the main body.
 * That body refuses to go on without a VGA, a 386 or an UltraSound, and then plays either the file
 * named on the command line or one chosen file after another. Each way out ends in pc::Halt, so
 * control does not come back to QvmodProgram.
 */
#include "main/program.h"

#include "ems/emm.h"
#include "graphics/frame_limiter.h"
#include "graphics/vga_mode.h"
#include "input/keyboard.h"
#include "input/timer_services.h"
#include "main/banner.h"
#include "main/cpu_type.h"
#include "main/directories.h"
#include "main/fatal_report.h"
#include "main/file_selector.h"
#include "main/mouse.h"
#include "main/play_module.h"
#include "main/spectrum_view.h"
#include "main/text_view.h"
#include "main/view_resources.h"
#include "platform/dos/dos_services.h"
#include "platform/rtl/console.h"
#include "platform/rtl/runtime.h"
#include "ultrasound/gf1_registers.h"
#include "ultrasound/gus_heap.h"
#include "ultrasound/gus_setup.h"
#include "util/console_out.h"
#include "util/int1c.h"
#include "util/util_start.h"

namespace {

constexpr uint8_t RefusalAttr = 0xF7;

// Ends with exit code 0, the same as a normal run, so a calling batch file cannot tell a refusal
// by the code.
[[noreturn]] void Refuse(const char* Line1, const char* Line2) {
  ConWriteLn(Line1, RefusalAttr);
  ConWriteLn(Line2, RefusalAttr);
  pc::Halt(0);
}

void MainBody() {
  InstallMainExitProc();
  if (!VGAPresent())
    Refuse("QVMOD requires a VGA compatible graphics adapter to execute.",
           "to execute.  Program aborted.");
  if (GetCPUType() < 3)
    Refuse("QVMOD requires an 80386 or better CPU in order to execute.", "Execution aborted.");
  if (GUSBase == 0)
    Refuse("QVMOD requires an UltraSound or UltraSound MAX to execute.", "Execution aborted.");
  SaveDirectories();
  LoadViewResources();
  SetInt1C(pc::CodeAddress(BannerHandler));
  // The first parameter is the file name and further ones are ignored. Such a run plays one song
  // and ends without showing the selector.
  if (pc::ParamCount() >= 1) {
    PlayModule(pc::PString<255>(pc::ParamStr(1)));
  } else {
    do {
      pc::PString<255> FileName;
      FileSelector(FileName);
      PlayModule(FileName);
    } while (QuitFlag == 0);
  }
  // The banner's interrupt hook is removed before the screen is cleared and the program ends.
  RestoreInt1C();
  ClearTextScreen();
  pc::Halt(0);
}

}  // namespace

void QvmodProgram() {
  ProgramDir = "";
  StartDir = "";
  ViewResourcesStart();
  SpectrumViewStart();
  BannerStart();
  TextViewStart();
  FileSelectorStart();
  PlayModuleStart();
  pc::con::ResetConsole();
  // An error while the modules start would otherwise end the program without its report.
  InstallStartupGuard();
  UtilStart();
  IODelay();
  MouseStart();
  EMMInit();
  GraphicsStart();
  GusHeapStart();
  GusModStart();
  MainBody();
}
