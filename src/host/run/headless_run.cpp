/*
 * Turns command words into a run on the PC and gathers exit code, texts and final screen into one
 * RunResult. HeadlessRun answers bad words, help and version itself; anything else goes on to
 * HeadlessRunParsed, which also takes ready options.
 */
#include "host/run/headless_run.h"

#include "host/options/version.h"
#include "host/run/pc_run.h"
#include "host/screen/text_screen.h"

namespace host {

RunResult HeadlessRun(const std::vector<std::string>& words, const RunContext& context) {
  RunResult result;
  Options options;
  std::string error;
  if (!ParseOptions(words, options, error)) {
    result.exit_code = kBadCommandLine;
    result.stderr_text = "qvmod: " + error + "\n";
    return result;
  }
  // Help wins when both are asked for; the exit code stays 0.
  if (options.help || options.version) {
    result.stdout_text = options.help ? HelpText() : std::string(VersionText()) + "\n";
    return result;
  }
  options.headless = true;
  return HeadlessRunParsed(options, context);
}

RunResult HeadlessRunParsed(const Options& options, const RunContext& context) {
  RunResult result;
  NoDisplay display;
  NoAudio no_audio;
  NoPacer pacer;
  Options headless = options;
  headless.headless = true;
  bool output_failed = false;
  std::optional<int> code =
      RunOnPc(headless, context, {&display, &no_audio, &pacer}, result.stderr_text, output_failed);
  // Without a code the screen is not read, so cells, screen_rows and stdout_text stay empty.
  if (!code) {
    result.exit_code = kBadCommandLine;
    return result;
  }
  result.exit_code = output_failed ? kOutputFailed : *code;
  result.cells = ReadTextCells();
  result.screen_rows = ScreenRows(result.cells);
  for (const std::string& row : result.screen_rows) result.stdout_text += row + "\n";
  return result;
}

}  // namespace host
