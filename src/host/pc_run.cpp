/*
 * Runs the program once on a freshly booted PC and writes the outputs the options ask for. RunOnPc
 * checks and opens outputs first, boots the PC, queues keys, time limit, shots and display
 * refreshes as events on the virtual clock, and then runs the program. Afterwards it disarms the
 * events left over, finishes the sound and writes the final screen files. It returns no code if it
 * gives up before booting; later write failures become notes and leave the program's exit code as
 * it is.
 */
#include "host/pc_run.h"

#include <memory>
#include <vector>

#include "host/output_guard.h"
#include "host/screen_files.h"
#include "host/wav_writer.h"
#include "host/watchdog.h"
#include "main/program.h"
#include "platform/gf1.h"
#include "platform/runtime.h"

namespace host {

namespace {

void Refresh(const RunOutputs& outputs) {
  HostWork host_work;
  if (pc::Gf1Card* card = pc::TheGf1()) card->RenderToNow();
  outputs.display->Refresh();
  outputs.pacer->Pace(pc::Now());
}

// Events of the run that are still queued when it ends must not run afterwards.
using Alive = std::shared_ptr<bool>;

// Each event queues the next one, which keeps the refresh going until alive turns false. The
// lambda holds its own copies of outputs and alive, as it outlasts this call.
void ScheduleRefresh(const RunOutputs& outputs, const Alive& alive) {
  pc::ScheduleAt(pc::Now() + kRefreshPeriod, [outputs, alive] {
    if (!*alive) return;
    Refresh(outputs);
    ScheduleRefresh(outputs, alive);
  });
}

void Note(std::string& notes, const std::string& line) { notes += "qvmod: " + line + "\n"; }

// The first output the options may not write, as a reason; empty when all may be written.
std::string RefuseOutputs(const Options& options, const RunContext& context) {
  // The files the run may read go to RefuseOutput with each output path. Relative arguments are
  // joined to host_cwd, if one is set: song.mod under /music becomes /music/song.mod.
  std::vector<std::string> inputs{options.font_path};
  for (const std::string& arg : options.machine.args) {
    bool relative = !arg.empty() && arg[0] != '/' && !context.host_cwd.empty();
    inputs.push_back(relative ? context.host_cwd + "/" + arg : arg);
  }
  std::vector<std::string> refused;
  auto check = [&](const char* option, const std::string& path, std::initializer_list<FileKind> kinds) {
    if (!path.empty()) refused.push_back(RefuseOutput(option, path, kinds, inputs));
  };
  if (options.wav_path != kStandardOutput) check("--wav", options.wav_path, {kWavFile});
  check("--dump", options.dump_path, {kDumpFile});
  check("--png", options.png_path, {kPngFile});
  for (const Shot& shot : options.shots) check("--shot", shot.path, {kPngFile, kDumpFile});
  for (const std::string& reason : refused) {
    if (!reason.empty()) return reason;
  }
  return {};
}

}  // namespace

std::optional<int> RunOnPc(const Options& options, const RunContext& context,
                           const RunOutputs& chosen, std::string& notes) {
  RunOutputs outputs = chosen;
  // Must come before wav.Open, which creates its file.
  if (std::string refused = RefuseOutputs(options, context); !refused.empty()) {
    Note(notes, refused);
    return std::nullopt;
  }
  WavWriter wav;
  if (!options.wav_path.empty()) {
    if (!wav.Open(options.wav_path)) {
      Note(notes, "--wav: cannot create '" + options.wav_path + "'");
      return std::nullopt;
    }
    outputs.audio = &wav;
  }

  pc::MachineSettings settings = options.machine;
  settings.program_dir = context.program_dir;
  settings.host_cwd = context.host_cwd;
  settings.environment = context.environment;
  pc::Boot(settings);

  Alive alive = std::make_shared<bool>(true);
  ScheduleKeyEvents(options.keys);
  if (options.has_time_limit || options.headless) {
    pc::ScheduleAt(options.has_time_limit ? options.time_limit : kHeadlessTimeLimit,
                   [alive] {
                     if (*alive) pc::RequestUserBreak();
                   });
  }
  std::vector<bool> shot_taken(options.shots.size());
  for (size_t i = 0; i < options.shots.size(); ++i) {
    // notes and shot_taken are captured by reference and may be gone once RunOnPc returns, so
    // alive is tested before either is touched.
    pc::ScheduleAt(options.shots[i].at, [&notes, &shot_taken, alive, i, path = options.shots[i].path] {
      if (!*alive) return;
      shot_taken[i] = true;
      std::string error;
      if (!WriteShot(path, error)) Note(notes, "--shot: " + error);
    });
  }
  if (pc::Gf1Card* card = pc::TheGf1()) {
    // A headless run waits for nothing: its sound is made beside the program. A paced run
    // hands each frame to the device as it falls due.
    if (options.headless) card->SetSinkOnThread(outputs.audio);
    else card->SetSink(outputs.audio);
  }
  ScheduleRefresh(outputs, alive);

  int code;
  {
    // The inner scope ends the watchdog with the program, so it does not cover the file writing
    // below.
    std::unique_ptr<Watchdog> watchdog;
    if (context.watchdog) watchdog = std::make_unique<Watchdog>();
    code = pc::RunProgram(context.program ? context.program : QvmodProgram);
  }

  *alive = false;
  // Renders the sound up to the final moment while the sink is still attached. The sink is then
  // detached before Finish, and before wav, which it may point to, goes out of scope.
  Refresh(outputs);
  if (pc::Gf1Card* card = pc::TheGf1()) card->SetSink(nullptr);
  outputs.audio->Finish();
  if (!options.wav_path.empty() && !wav.Ok()) Note(notes, "--wav: cannot write '" + options.wav_path + "'");

  for (size_t i = 0; i < options.shots.size(); ++i) {
    if (!shot_taken[i]) Note(notes, "--shot: the run ended before " + options.shots[i].path + " was due");
  }
  std::string error;
  if (!options.dump_path.empty() && !WriteDump(options.dump_path, error)) Note(notes, "--dump: " + error);
  if (!options.png_path.empty() && !WriteScreenPng(options.png_path, error)) Note(notes, "--png: " + error);
  return code;
}

}  // namespace host
