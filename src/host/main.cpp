// qvmod: the program on our own PC, driven from the Linux command line.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/pc_run.h"
#include "host/realtime_run.h"
#include "host/text_screen.h"
#include "host/user_break_signals.h"
#include "host/version.h"
#include "host/wav_writer.h"
#include "platform/machine.h"

extern char** environ;

namespace {

std::vector<std::pair<std::string, std::string>> HostEnvironment() {
  std::vector<std::pair<std::string, std::string>> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Splits at the first '=', so a value may hold more of them: A=b=c gives the name A and the
    // value b=c.
    size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    env.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return env;
}

// The folder of the running executable, where QVMOD.QVL sits.
std::string ExecutableDir() {
  // With an error_code, read_symlink reports failure through ec instead of throwing; the current
  // directory then stands in for the executable's folder.
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path().string() : exe.parent_path().string();
}

// Writes by length and not as a format, so a '%' in a file name or message comes out as it is.
void Print(FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  host::Options options;
  std::string error;
  if (!host::ParseOptions(words, options, error)) {
    Print(stderr, "qvmod: " + error + "\n");
    return host::kBadCommandLine;
  }
  if (options.help) {
    Print(stdout, host::HelpText());
    return 0;
  }
  if (options.version) {
    Print(stdout, std::string(host::VersionText()) + "\n");
    return 0;
  }
  host::RunContext context;
  context.program_dir = ExecutableDir();
  context.environment = HostEnvironment();
  context.watchdog = true;
  // Constructed before either kind of run and kept until main returns, so it is in place for the
  // whole run.
  host::UserBreakSignals user_break;

  host::NoDisplay display;
  host::NoAudio no_audio;
  host::NoPacer no_pacer;
  std::string notes;
  std::optional<int> code = options.headless
                                ? host::RunOnPc(options, context, {&display, &no_audio, &no_pacer}, notes)
                                : host::RealTimeRun(options, context, notes);
  // RunOnPc returns no code only when it stops before booting the PC; there is then no screen to
  // read, and the notes hold the reason.
  if (!code) {
    Print(stderr, notes);
    return host::kBadCommandLine;
  }

  std::string screen;
  // The screen is copied into a string before PowerOff, and the printing below needs just that
  // string.
  for (const std::string& row : host::ScreenRows(host::ReadTextCells())) screen += row + "\n";
  pc::PowerOff();
  // With the sound on standard output, the screen goes beside the notes.
  Print(options.wav_path == host::kStandardOutput ? stderr : stdout, screen);
  Print(stderr, notes);
  return *code;
}
