// qvmod: the program on our own PC, driven from the Linux command line.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/app/song_list.h"
#include "host/app/version.h"
#include "host/files/wav_writer.h"
#include "host/run/pc_run.h"
#include "host/run/realtime_run.h"
#include "host/run/user_break_signals.h"
#include "host/screen/text_screen.h"
#include "platform/core/machine.h"

extern char** environ;

namespace {

std::vector<std::pair<std::string, std::string>> HostEnvironment() {
  std::vector<std::pair<std::string, std::string>> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    env.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return env;
}

// The folder that holds QVMOD.QVL: beside the executable in a build tree, share/qvmod
// in an installed one.
std::string ProgramFilesDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  fs::path dir = ec ? fs::current_path() : exe.parent_path();
  fs::path installed = dir.parent_path() / "share" / "qvmod";
  if (!fs::exists(dir / "QVMOD.QVL", ec) && fs::exists(installed / "QVMOD.QVL", ec)) return installed.string();
  return dir.string();
}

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
  if (!host::CheckList(options, error)) {
    Print(stderr, "qvmod: " + error + "\n");
    return host::kBadCommandLine;
  }
  host::RunContext context;
  context.program_dir = ProgramFilesDir();
  context.environment = HostEnvironment();
  context.watchdog = true;
  host::UserBreakSignals user_break;

  // No file: one run with the file selector. Otherwise one run per song or folder.
  std::vector<std::string> items = options.machine.args;
  if (items.empty()) items.emplace_back();
  int last = 0;
  for (size_t at = 0; at < items.size();) {
    const std::string& item = items[at];
    host::HostControl control(items.size() > 1);
    host::Options run = options;
    host::RunContext run_context = context;
    if (!item.empty()) host::ForListItem(item, run, run_context);
    host::NoDisplay display;
    host::NoAudio no_audio;
    host::NoPacer no_pacer;
    std::string notes;
    bool window_closed = false;
    std::optional<int> code =
        run.headless ? host::RunOnPc(run, run_context, {&display, &no_audio, &no_pacer}, notes)
                     : host::RealTimeRun(run, run_context, control, notes, window_closed);
    if (!code) {
      Print(stderr, notes);
      return host::kBadCommandLine;
    }
    // Closing the window ends cleanly: no final screen, on which the user break's report
    // would stand over a row of whatever the screen showed.
    std::string screen;
    if (!window_closed) {
      for (const std::string& row : host::ScreenRows(host::ReadTextCells())) screen += row + "\n";
    }
    pc::PowerOff();
    // With the sound on standard output, the screen goes beside the notes.
    Print(run.wav_path == host::kStandardOutput ? stderr : stdout, screen);
    Print(stderr, notes);
    last = *code;
    if (!host::ListGoesOn(last)) break;
    at = host::StepFrom(at, control.Asked());
  }
  return last;
}
