// The language run-time: the exit chain, Halt, run-time errors and the program entry.
#pragma once

#include <cstdint>
#include <source_location>

#include "platform/core/memory.h"

namespace pc {

using ExitProcedure = void (*)();

// The exit chain. A module saves ExitProc, sets it to its own procedure, and that
// procedure puts the saved one back first when it runs.
extern ExitProcedure ExitProc;
// The program's exit code, and the address of the failing instruction of a run-time
// error (null otherwise); an exit procedure may change both.
extern uint16_t ExitCode;
extern FarPtr ErrorAddr;

// Ends the program with code: the exit chain runs, last chained first.
[[noreturn]] void Halt(uint16_t code);
// The conventional heap's free bytes at the last Halt, before any exit procedure has
// given memory back.
extern uint32_t MemAvailAtHalt;
// A run-time error: the error address is the failing call site.
[[noreturn]] void RunError(uint16_t code,
                           std::source_location at = std::source_location::current());
[[noreturn]] void RunError(uint16_t code, FarPtr at);

// The code address of a call site: its source file's code segment and its line.
FarPtr CallSite(std::source_location at = std::source_location::current());

// Runs a program: body, then the exit chain (a Halt inside an exit procedure continues
// the chain with its code). Returns the exit code.
int RunProgram(void (*body)());

// The thrown signal of Halt; only RunProgram catches it.
struct HaltSignal {
  uint16_t code;
};

}  // namespace pc
