/*
 * Runs a program body and then its chain of exit procedures; Halt throws, so control unwinds to
 * RunProgram, which takes the exit code from the signal.
 */
#include "platform/rtl/runtime.h"

#include "platform/core/cpu.h"
#include "platform/rtl/heap.h"

namespace pc {

void SetInExitChain(bool on);  // clock.cpp: no user break while the chain runs

ExitProcedure ExitProc = nullptr;
uint16_t ExitCode = 0;
FarPtr ErrorAddr{};
uint32_t MemAvailAtHalt = 0;

void Halt(uint16_t code) {
  MemAvailAtHalt = MemAvail();
  throw HaltSignal{code};
}

void RunError(uint16_t code, FarPtr at) {
  ErrorAddr = at;
  Halt(code);
}

void RunError(uint16_t code, std::source_location at) { RunError(code, CallSite(at)); }

FarPtr CallSite(std::source_location at) { return SourceAddress(at.file_name(), at.line()); }

int RunProgram(void (*body)()) {
  ExitProc = nullptr;
  ExitCode = 0;
  ErrorAddr = kNull;
  MemAvailAtHalt = 0;
  try {
    body();
  } catch (const HaltSignal& h) {
    ExitCode = h.code;
  }
  SetInExitChain(true);
  while (ExitProc) {
    ExitProcedure p = ExitProc;
    // Cleared before the call, so a procedure that puts no predecessor back ends the loop, and one
    // that halts is not entered again unless it is chained anew.
    ExitProc = nullptr;
    try {
      p();
    } catch (const HaltSignal& h) {
      ExitCode = h.code;
    }
  }
  SetInExitChain(false);
  return ExitCode;
}

}  // namespace pc
