// qvmod: the program on our own PC, driven from the Linux command line.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/app/host_environment.h"
#include "host/app/list_expansion.h"
#include "host/app/output_names.h"
#include "host/app/song_list.h"
#include "host/archives/unpacked_files.h"
#include "host/base/last_words.h"
#include "host/files/wav_writer.h"
#include "host/options/version.h"
#include "host/run/pc_run.h"
#include "host/run/realtime_run.h"
#include "host/run/render_progress.h"
#include "host/run/user_break_signals.h"
#include "host/screen/text_screen.h"
#include "platform/core/machine.h"

namespace {

// The folder that holds QVMOD.QVL: beside the executable in a build tree, share/qvmod
// in an installed one.
std::string ProgramFilesDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  fs::path dir = ec ? fs::current_path() : exe.parent_path();
  fs::path installed = dir.parent_path() / "share" / "qvmod";
  if (!fs::exists(dir / "QVMOD.QVL", ec) && fs::exists(installed / "QVMOD.QVL", ec))
    return installed.string();
  return dir.string();
}

// False, with errno saying why, when the text did not all reach the stream.
bool Print(FILE* stream, const std::string& text) {
  bool ok = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  ok = std::fflush(stream) == 0 && ok;
  std::clearerr(stream);
  return ok;
}

// A terminal that hung up has no one to read the final screen: nothing is lost there, as
// it is in a file, a pipe or a device such as /dev/full. A hung-up terminal answers EIO
// where a terminal answers at all.
bool IsTerminal(FILE* stream) {
  const int fd = fileno(stream);
  if (isatty(fd)) return true;
  struct stat st {};
  return errno == EIO && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

// Text the user asked for on standard output: exit code 1 when it did not all arrive, and a
// line why, unless its reader took what it wanted and went (`qvmod --help | head -1`).
int PrintAsked(const std::string& text) {
  if (Print(stdout, text)) return 0;
  if (errno != EPIPE)
    Print(stderr, std::string("qvmod: standard output: ") + std::strerror(errno) + "\n");
  return host::kOutputFailed;
}

}  // namespace

// Memory or another resource that runs out ends the run with one line and exit code 1,
// the terminal given back and the files finished as the stack unwinds.
int main(int argc, char** argv) try {
  host::EndOnUncaughtExhaustion();
  // A reader that goes away (`qvmod ... | head`) makes standard output an output that
  // cannot be written, said and counted as one, not the end of a list part-way through.
  std::signal(SIGPIPE, SIG_IGN);
  // From the first instant: a start-up that waits (a sound server) still ends at a signal.
  host::UserBreakSignals user_break;
  std::vector<std::string> words(argv + 1, argv + argc);
  host::Options options;
  std::string error;
  if (!host::ParseOptions(words, options, error)) {
    Print(stderr, "qvmod: " + error + "\n");
    return host::kBadCommandLine;
  }
  if (options.help) return PrintAsked(host::HelpText());
  if (options.version) return PrintAsked(std::string(host::VersionText()) + "\n");
  // Archives and playlists become the songs in them; DOS sees into archives from here on.
  host::UnpackedFiles& unpacked = host::InstalledUnpackedFiles();
  const bool had_items = !options.machine.args.empty();
  host::ExpandedList expanded = host::ExpandList(options.machine.args);
  for (const std::string& line : expanded.notes) Print(stderr, line + "\n");
  if (options.shuffle)
    std::shuffle(expanded.items.begin(), expanded.items.end(),
                 std::mt19937(std::random_device{}()));
  if (had_items && expanded.items.empty()) return 1;
  options.machine.args = expanded.items;
  // No file: one run with the file selector. Otherwise one run per song or folder.
  std::vector<std::string> items = options.machine.args;
  if (items.empty()) items.emplace_back();
  if (!host::CheckOutputNames(options, items, error)) {
    Print(stderr, "qvmod: " + error + "\n");
    return host::kBadCommandLine;
  }
  host::RunContext context;
  context.program_dir = ProgramFilesDir();
  context.environment = host::HostEnvironment();
  context.watchdog = true;

  int last = 0;
  bool output_failed = false;  // in any run of the list: exit code 1
  bool failed = false, stopped = false;
  bool played = false, refused = false;  // refused: a later song's outputs
  bool screen_lost = false;              // standard output said once that it cannot be written
  host::RenderProgress progress(items.size(), !options.quiet && isatty(STDERR_FILENO));
  for (size_t at = 0; at < items.size();) {
    const std::string& item = items[at];
    const size_t number = at + 1;
    host::HostControl control(items.size() > 1);
    host::Options run = options;
    host::RunContext run_context = context;
    if (!item.empty()) host::ForListItem(item, run, run_context);
    run_context.sound_periods = progress.Begin(number, item, run);
    host::NoDisplay display;
    host::NoAudio no_audio;
    host::NoPacer no_pacer;
    std::string notes;
    bool window_closed = false, write_failed = false;
    host::RunEnd end;
    std::optional<int> code =
        run.headless ? host::RunOnPc(run, run_context, {&display, &no_audio, &no_pacer}, notes,
                                     write_failed, &end)
                     : host::RealTimeRun(run, run_context, control, notes, window_closed,
                                         write_failed, &end);
    output_failed = output_failed || write_failed;
    if (!code) {
      progress.End(true, false);
      Print(stderr, notes);
      // Before anything played it is the command line that is wrong; later, a song's
      // output that can no longer be made (its folder gone) leaves out that song only.
      if (!played) return host::kBadCommandLine;
      refused = true;
      at = host::StepFrom(at, control.Asked());
      continue;
    }
    played = true;
    // The user break, not a time limit: the list stops here.
    stopped = *code == 255 && !end.at_limit;
    progress.End(*code == host::kSongFailed || write_failed, stopped);
    // Closing the window ends cleanly: no final screen, on which the user break's report
    // would stand over a row of whatever the screen showed.
    std::string screen;
    if (!window_closed) {
      for (const std::string& row : host::ScreenRows(host::ReadTextCells())) screen += row + "\n";
    }
    pc::PowerOff();
    // With the sound on standard output, the screen goes beside the notes.
    FILE* screen_stream = run.wav_path == host::kStandardOutput ? stderr : stdout;
    if (!Print(screen_stream, screen)) {
      const int reason = errno;
      if (!IsTerminal(screen_stream)) {
        if (!screen_lost)
          notes += std::string("qvmod: standard output: ") + std::strerror(reason) + "\n";
        screen_lost = output_failed = true;
      }
    }
    Print(stderr, notes);
    for (const std::string& line : unpacked.TakeNotes()) Print(stderr, line + "\n");
    last = *code;
    failed |= last == host::kSongFailed;
    // A time limit ends its song only; the user break and Alt-X end the list.
    if (!end.at_limit && !host::ListGoesOn(last)) break;
    at = host::StepFrom(at, control.Asked());
  }
  // A list broken off by the user break says so, whatever failed before it.
  if (stopped) return last;
  progress.Summary();
  if (refused) return host::kBadCommandLine;
  if (output_failed) return host::kOutputFailed;
  if (failed) return host::kSongFailed;
  return last == 0 && expanded.left_out ? 1 : last;
} catch (...) {
  if (!host::TellExhaustion(std::current_exception())) throw;
  return host::kOutputFailed;
}
