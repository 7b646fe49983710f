// Whole runs of the program on the PC, in-process and headless, for tests and for main.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/options/options.h"

namespace host {

// What the host needs that is not on the command line.
struct RunContext {
  std::string program_dir;  // host folder shown as drive Q: (holds QVMOD.QVL)
  std::string host_cwd;     // start directory on the host; empty: the process's own
  std::vector<std::pair<std::string, std::string>> environment;  // the DOS environment
  bool watchdog = false;        // end the process when the clock stands still for 5 s
  void (*program)() = nullptr;  // the program body; null: qvmod itself
  std::atomic<uint64_t>* sound_periods = nullptr;  // counts the recorded sound, when not null
};

struct RunResult {
  int exit_code = 0;
  // The final text screen: rows up to the last non-blank one, trailing blanks removed,
  // as UTF-8.
  std::vector<std::string> screen_rows;
  // The final text screen as it is in memory: character in the low byte, attribute high.
  std::vector<uint16_t> cells;  // 80 x 25
  std::string stdout_text;      // what the process prints on standard output
  std::string stderr_text;      // what the process prints on standard error
};

// Parses words as the command line (after the program name) and runs headless, whether or
// not --headless is among them. Bad options: exit code 2, one line in stderr_text, no run.
// An output that could not be written: exit code 1, whatever the program ended with.
RunResult HeadlessRun(const std::vector<std::string>& words, const RunContext& context);
// The same with options already parsed (the file and DOS parameters in machine.args).
RunResult HeadlessRunParsed(const Options& options, const RunContext& context);

}  // namespace host
