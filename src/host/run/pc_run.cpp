#include "host/run/pc_run.h"

#include <memory>
#include <vector>

#include "host/video/audio_tee.h"
#include "host/files/output_guard.h"
#include "host/files/screen_files.h"
#include "host/files/wav_writer.h"
#include "host/keys/key_recorder.h"
#include "host/run/watchdog.h"
#include "main/program.h"
#include "platform/devices/gf1/gf1.h"
#include "platform/rtl/runtime.h"
#include "player/loop_limit.h"
#if QVMOD_HAVE_SNDFILE
#include "host/files/sound_file_writer.h"
#endif

#if QVMOD_HAVE_VIDEO
#include <unistd.h>

#include "host/video/video_recorder.h"
#endif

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

void ScheduleRefresh(const RunOutputs& outputs, const Alive& alive) {
  pc::ScheduleAt(pc::Now() + kRefreshPeriod, [outputs, alive] {
    if (!*alive) return;
    Refresh(outputs);
    ScheduleRefresh(outputs, alive);
  });
}

void Note(std::string& notes, const std::string& line) { notes += "qvmod: " + line + "\n"; }

constexpr uint8_t kEscMake = 0x01, kBreakBit = 0x80;
// After Esc at a quiet time limit, the program has this long to end by itself.
constexpr pc::Time kQuietEndGrace = pc::Seconds(1);

// The limit ends the song as Esc does; should the program not end then, the user break.
void ScheduleTimeLimit(pc::Time at, bool quiet, const Alive& alive) {
  if (quiet) {
    ScheduleKeyEvents({{at, kEscMake}, {at + pc::Seconds(0.04), uint8_t(kEscMake | kBreakBit)}});
    at += kQuietEndGrace;
  }
  pc::ScheduleAt(at, [alive] {
    if (*alive) pc::RequestUserBreak();
  });
}

// The first output the options may not write, as a reason; empty when all may be written.
std::string RefuseOutputs(const Options& options, const RunContext& context) {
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
  check("--flac", options.flac_path, {kFlacFile});
  check("--video", options.video_path, {kMatroskaFile, kMp4File});
  check("--png", options.png_path, {kPngFile});
  for (const Shot& shot : options.shots) check("--shot", shot.path, {kPngFile, kDumpFile});
  check("--record-keys", options.record_keys_path, {kKeyScriptFile});
  for (const std::string& reason : refused) {
    if (!reason.empty()) return reason;
  }
  return {};
}

}  // namespace

std::optional<int> RunOnPc(const Options& options, const RunContext& context,
                           const RunOutputs& chosen, std::string& notes) {
  RunOutputs outputs = chosen;
  if (std::string refused = RefuseOutputs(options, context); !refused.empty()) {
    Note(notes, refused);
    return std::nullopt;
  }
  WavWriter wav;
  const bool resampled_wav = !options.wav_path.empty() && options.rate != 0;
  if (!options.wav_path.empty() && !options.flac_path.empty()) {
    Note(notes, "--wav and --flac: one sound file a run");
    return std::nullopt;
  }
  if (!options.wav_path.empty() && !resampled_wav) {
    if (!wav.Open(options.wav_path)) {
      Note(notes, "--wav: cannot create '" + options.wav_path + "'");
      return std::nullopt;
    }
    outputs.audio = &wav;
  }
#if QVMOD_HAVE_SNDFILE
  std::unique_ptr<SoundFileWriter> sound_file;
  if (resampled_wav || !options.flac_path.empty()) {
    std::string error;
    sound_file = OpenSoundFile(options, error);
    if (!sound_file) {
      Note(notes, error);
      return std::nullopt;
    }
    outputs.audio = sound_file.get();
  }
#else
  if (resampled_wav || !options.flac_path.empty()) {
    Note(notes, std::string(resampled_wav ? "--rate" : "--flac") + ": this build has no libsndfile");
    return std::nullopt;
  }
#endif
#if QVMOD_HAVE_VIDEO
  Font font;
  std::unique_ptr<VideoRecorder> video;
  std::unique_ptr<AudioTee> tee;
  if (!options.video_path.empty()) {
    std::string error;
    if (!LoadFont(options.font_path, font, error)) {
      Note(notes, "--font: " + error);
      return std::nullopt;
    }
    video = VideoRecorder::Open(options, font, options.headless && isatty(STDERR_FILENO), error);
    if (!video) {
      Note(notes, "--video: " + error);
      return std::nullopt;
    }
    tee = std::make_unique<AudioTee>(outputs.audio, video.get());
    outputs.audio = tee.get();
  }
#else
  if (!options.video_path.empty()) {
    Note(notes, "--video: this build has no video recording");
    return std::nullopt;
  }
#endif

  pc::MachineSettings settings = options.machine;
  settings.program_dir = context.program_dir;
  settings.host_cwd = context.host_cwd;
  settings.environment = context.environment;
  pc::Boot(settings);

  LoopLimit = LoopsOf(options);

  KeyRecorder recorder;
  if (!options.record_keys_path.empty()) {
    std::string error;
    if (!recorder.Open(options.record_keys_path, error)) {
      Note(notes, "--record-keys: " + error);
      return std::nullopt;
    }
    RecordKeysTo(&recorder);
  }
  Alive alive = std::make_shared<bool>(true);
  ScheduleKeyEvents(options.keys);
  if (options.has_time_limit || options.headless) {
    ScheduleTimeLimit(options.has_time_limit ? options.time_limit : kHeadlessTimeLimit,
                      options.quiet_end, alive);
  }
  std::vector<bool> shot_taken(options.shots.size());
  for (size_t i = 0; i < options.shots.size(); ++i) {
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
#if QVMOD_HAVE_VIDEO
  if (video) video->Start();
#endif

  int code;
  {
    std::unique_ptr<Watchdog> watchdog;
    if (context.watchdog) watchdog = std::make_unique<Watchdog>();
    code = pc::RunProgram(context.program ? context.program : QvmodProgram);
  }

  *alive = false;
  Refresh(outputs);
  RecordKeysTo(nullptr);
  if (!options.record_keys_path.empty() && !recorder.Close()) {
    Note(notes, "--record-keys: cannot write '" + options.record_keys_path + "'");
  }
  if (pc::Gf1Card* card = pc::TheGf1()) card->SetSink(nullptr);
  outputs.audio->Finish();
  if (!options.wav_path.empty() && !resampled_wav && !wav.Ok()) {
    Note(notes, "--wav: cannot write '" + options.wav_path + "'");
  }
#if QVMOD_HAVE_SNDFILE
  if (sound_file && !sound_file->Ok()) {
    Note(notes, "cannot write '" + (resampled_wav ? options.wav_path : options.flac_path) + "'");
  }
#endif
#if QVMOD_HAVE_VIDEO
  if (video && !video->Ok()) {
    Note(notes, "--video: " + video->Error());
    code = kBadCommandLine;
  }
#endif

  for (size_t i = 0; i < options.shots.size(); ++i) {
    if (!shot_taken[i]) Note(notes, "--shot: the run ended before " + options.shots[i].path + " was due");
  }
  std::string error;
  if (!options.dump_path.empty() && !WriteDump(options.dump_path, error)) Note(notes, "--dump: " + error);
  if (!options.png_path.empty() && !WriteLastGraphicsPng(options.png_path, error)) Note(notes, "--png: " + error);
  return code;
}

}  // namespace host
