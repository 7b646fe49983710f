// qvmod's headless run under node: the same options, songs and files as on Linux.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/app/host_environment.h"
#include "host/app/output_names.h"
#include "host/app/song_list.h"
#include "host/files/wav_writer.h"
#include "host/run/headless_run.h"
#include "host/run/pc_run.h"
#include "platform/core/machine.h"

namespace {

// The process's environment, less the script's folder that the node glue adds to it.
std::vector<std::pair<std::string, std::string>> DosEnvironment() {
  std::vector<std::pair<std::string, std::string>> env = host::HostEnvironment();
  // Removed so that the environment handed to the run does not carry it; main reads it separately
  // with getenv.
  std::erase_if(env, [](const auto& entry) { return entry.first == "QVMOD_HOME"; });
  return env;
}

void Print(FILE* stream, const std::string& text) {
  // Written by length, so a zero byte does not end the text; the flush keeps stdout and stderr in
  // the order of the calls.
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
  if (options.help || options.version) {
    host::RunResult shown = host::HeadlessRun(words, {});
    Print(stdout, shown.stdout_text);
    return 0;
  }
  std::vector<std::string> items = options.machine.args;
  // One empty item makes the loop below run once when no arguments are given.
  if (items.empty()) items.emplace_back();
  if (!host::CheckOutputNames(options, items, error)) {
    Print(stderr, "qvmod: " + error + "\n");
    return host::kBadCommandLine;
  }
  host::RunContext context;
  // The script's folder, where QVMOD.QVL lies beside the wasm.
  const char* home = std::getenv("QVMOD_HOME");
  context.program_dir = home ? home : ".";
  context.environment = DosEnvironment();

  int last = 0;
  for (const std::string& item : items) {
    // Fresh copies for each item, so what ForListItem changes for one does not reach the next.
    host::Options run = options;
    host::RunContext run_context = context;
    if (!item.empty()) host::ForListItem(item, run, run_context);
    host::RunResult result = host::HeadlessRunParsed(run, run_context);
    // Comes after each run, before the next item starts its own.
    pc::PowerOff();
    // With the WAV going to standard output, the text moves to stderr so as not to mix with the
    // sound's bytes.
    Print(run.wav_path == host::kStandardOutput ? stderr : stdout, result.stdout_text);
    Print(stderr, result.stderr_text);
    last = result.exit_code;
    if (!host::ListGoesOn(last)) break;
  }
  // The exit code of the last item run, including one that stopped the list.
  return last;
}
