#include "host/run/pc_run.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "host/files/output_guard.h"
#include "host/files/screen_files.h"
#include "host/files/stem_files.h"
#include "host/files/wav_writer.h"
#include "host/keys/key_recorder.h"
#include "host/run/busy_watch.h"
#include "host/run/fatal_report_seen.h"
#include "host/run/music_start_gate.h"
#include "host/run/render_progress.h"
#include "host/run/watchdog.h"
#include "host/screen/text_screen.h"
#include "host/video/audio_tee.h"
#include "main/program.h"
#include "platform/devices/diagnostic_port.h"
#include "platform/devices/gf1/gf1.h"
#include "platform/dos/dos.h"
#include "platform/rtl/runtime.h"
#if QVMOD_HAVE_SNDFILE
#include "host/files/sound_file_writer.h"
#endif

#if QVMOD_HAVE_VIDEO
#include "host/video/video_recorder.h"
#endif

namespace host {

namespace {

void Refresh(const RunOutputs& outputs, BusyWatch& busy) {
  HostWork host_work;
  if (pc::Gf1Card* card = pc::TheGf1()) card->RenderToNow();
  outputs.display->Refresh();
  outputs.pacer->Pace(pc::Now(), busy.Busy());
}

// Events of the run that are still queued when it ends must not run afterwards.
using Alive = std::shared_ptr<bool>;

void ScheduleRefresh(const RunOutputs& outputs, BusyWatch& busy, const Alive& alive) {
  pc::ScheduleAt(pc::Now() + kRefreshPeriod, [outputs, &busy, alive] {
    if (!*alive) return;
    Refresh(outputs, busy);
    ScheduleRefresh(outputs, busy, alive);
  });
}

void Note(std::string& notes, const std::string& line) { notes += "qvmod: " + line + "\n"; }

constexpr uint8_t kEscMake = 0x01, kBreakBit = 0x80;
// After Esc at a quiet time limit, the program has this long to end by itself.
constexpr pc::Time kQuietEndGrace = pc::Seconds(1);

// The limit ends the song as Esc does; should the program not end then, the user break.
// reached is set when the limit comes before the program's own end.
void ScheduleTimeLimit(pc::Time at, bool quiet, const Alive& alive, bool& reached) {
  pc::ScheduleAt(at, [alive, &reached] {
    if (*alive) reached = true;
  });
  if (quiet) {
    ScheduleKeyEvents({{at, kEscMake}, {at + pc::Seconds(0.04), uint8_t(kEscMake | kBreakBit)}});
    at += kQuietEndGrace;
  }
  pc::ScheduleAt(at, [alive] {
    if (*alive) pc::RequestUserBreak();
  });
}

std::string SecondsText(pc::Time t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", pc::ToSeconds(t));
  return text;
}

// The run's song as the user named it, for the lines on standard error.
std::string SongPrefix(const Options& options) {
  return options.machine.args.empty() ? std::string() : options.machine.args[0] + ": ";
}

// The first output the options may not write, as a reason; empty when all may be written.
std::string RefuseOutputs(const Options& options, const RunContext& context) {
  std::vector<std::string> inputs{options.font_path};
  for (const std::string& arg : options.machine.args) {
    bool relative = !arg.empty() && arg[0] != '/' && !context.host_cwd.empty();
    inputs.push_back(relative ? context.host_cwd + "/" + arg : arg);
  }
  std::vector<std::string> refused;
  auto check = [&](const char* option, const std::string& path,
                   std::initializer_list<FileKind> kinds) {
    if (!path.empty()) refused.push_back(RefuseOutput(option, path, kinds, inputs));
  };
  if (options.wav_path != kStandardOutput) check("--wav", options.wav_path, {kWavFile});
  check("--dump", options.dump_path, {kDumpFile});
  check("--flac", options.flac_path, {kFlacFile});
  check("--video", options.video_path, {kMatroskaFile, kMp4File});
  check("--png", options.png_path, {kPngFile});
  if (!options.stems_path.empty()) {
    for (unsigned c = 1; c <= 8; ++c) check("--stems", StemPath(options.stems_path, c), {kWavFile});
  }
  for (const Shot& shot : options.shots) check("--shot", shot.path, {kPngFile, kDumpFile});
  check("--record-keys", options.record_keys_path, {kKeyScriptFile});
  for (const std::string& reason : refused) {
    if (!reason.empty()) return reason;
  }
  return {};
}

// The number of passes reaches the program as a DOS user gives a program a setting: in its
// environment, ahead of the host's variables, so that none of theirs crowds it out or
// stands for it.
std::vector<std::pair<std::string, std::string>> WithLoopLimit(
    const std::vector<std::pair<std::string, std::string>>& environment, uint16_t loops) {
  constexpr std::string_view kName = "QVLOOPS";
  auto is_ours = [&](const std::string& name) {
    if (name.size() != kName.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(name[i])) != kName[i]) return false;
    return true;
  };
  std::vector<std::pair<std::string, std::string>> with;
  if (loops != 0) with.emplace_back(kName, std::to_string(loops));
  for (const auto& variable : environment)
    if (!is_ours(variable.first)) with.push_back(variable);
  return with;
}

}  // namespace

std::optional<int> RunOnPc(const Options& options, const RunContext& context,
                           const RunOutputs& chosen, std::string& notes, bool& output_failed,
                           RunEnd* end) {
  output_failed = false;
  auto failed = [&notes, &output_failed](const std::string& line) {
    Note(notes, line);
    output_failed = true;
  };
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
      Note(notes, "--wav: cannot create '" + options.wav_path + "': " + wav.Error());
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
    Note(notes,
         std::string(resampled_wav ? "--rate" : "--flac") + ": this build has no libsndfile");
    return std::nullopt;
  }
#endif
  // Recordings of a song named on the command line begin at its first row.
  const bool from_music = !options.whole_run && !options.machine.args.empty();
  std::vector<std::unique_ptr<MusicStartGate>> gates;
  std::unique_ptr<SoundCounter> counter;  // of the first recording, for the progress line
  auto gated = [&](AudioOutput* output) -> AudioOutput* {
    if (context.sound_periods && !counter) {
      counter = std::make_unique<SoundCounter>(output, context.sound_periods);
      output = counter.get();
    }
    if (!from_music) return output;
    gates.push_back(std::make_unique<MusicStartGate>(output));
    return gates.back().get();
  };
  if (outputs.audio != chosen.audio) outputs.audio = gated(outputs.audio);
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
    video = VideoRecorder::Open(options, font, error);
    if (!video) {
      Note(notes, "--video: " + error);
      return std::nullopt;
    }
    tee = std::make_unique<AudioTee>(outputs.audio, gated(video.get()));
    outputs.audio = tee.get();
  }
#else
  if (!options.video_path.empty()) {
    Note(notes, "--video: this build has no video recording");
    return std::nullopt;
  }
#endif
  std::unique_ptr<StemFiles> stems;
  if (!options.stems_path.empty()) {
    if (options.machine.args.empty()) {
      Note(notes, "--stems: needs a song file to play");
      return std::nullopt;
    }
    const std::string& song = options.machine.args[0];
    const bool relative = !song.empty() && song[0] != '/' && !context.host_cwd.empty();
    std::string error;
    stems = StemFiles::Open(options, relative ? context.host_cwd + "/" + song : song, outputs.audio,
                            gated, error);
    if (!stems) {
      Note(notes, "--stems: " + error);
      return std::nullopt;
    }
    outputs.audio = stems.get();
  }

  pc::MachineSettings settings = options.machine;
  settings.program_dir = context.program_dir;
  settings.host_cwd = context.host_cwd;
  settings.environment = WithLoopLimit(context.environment, LoopsOf(options));
  // A user break that came before the PC was on (while a sound device was opened) is
  // taken as soon as it runs.
  const bool break_before = pc::UserBreakRequested();
  pc::Boot(settings);
  if (break_before) pc::RequestUserBreak();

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
  bool limit_reached = false;
  if (options.has_time_limit || CappedAtOneHour(options)) {
    ScheduleTimeLimit(options.has_time_limit ? options.time_limit : kHeadlessTimeLimit,
                      options.quiet_end, alive, limit_reached);
  }
  std::vector<bool> shot_taken(options.shots.size());
  for (size_t i = 0; i < options.shots.size(); ++i) {
    pc::ScheduleAt(options.shots[i].at,
                   [&failed, &shot_taken, alive, i, path = options.shots[i].path] {
                     if (!*alive) return;
                     shot_taken[i] = true;
                     std::string error;
                     if (!WriteShot(path, error)) failed("--shot: " + error);
                   });
  }
  if (pc::Gf1Card* card = pc::TheGf1()) {
    // A headless run waits for nothing: its sound is made beside the program. A paced run
    // hands each frame to the device as it falls due.
    if (options.headless)
      card->SetSinkOnThread(outputs.audio);
    else
      card->SetSink(outputs.audio);
  }
  BusyWatch busy;
  ScheduleRefresh(outputs, busy, alive);
#if QVMOD_HAVE_VIDEO
  if (video && !from_music) video->Start(0);
#endif
  bool music_started = false;
  if (from_music) {
    pc::TheDiagnosticPort().Watch([&](uint8_t code) {
      if (code != pc::kCodeMusicStarts || music_started) return;
      music_started = true;
      const uint64_t frame = pc::TheGf1() ? pc::TheGf1()->FramesByNow() : 0;
      for (const auto& gate : gates) gate->OpenAt(frame);
#if QVMOD_HAVE_VIDEO
      if (video) video->Start(pc::Now());
#endif
    });
  }

  int code;
  {
    std::unique_ptr<Watchdog> watchdog;
    if (context.watchdog) watchdog = std::make_unique<Watchdog>();
    code = pc::RunProgram(context.program ? context.program : QvmodProgram);
  }

  for (const pc::CutFolder& cut : pc::FoldersCutShort()) {
    Note(notes, cut.host_path + ": " + std::to_string(cut.left_out) +
                    " entries left out: a DOS folder holds " + std::to_string(pc::kMaxDirEntries) +
                    " at most");
  }
  *alive = false;
  if (from_music) pc::TheDiagnosticPort().Watch({});
  Refresh(outputs, busy);
  RecordKeysTo(nullptr);
  if (!options.record_keys_path.empty() && !recorder.Close()) {
    failed("--record-keys: cannot write '" + options.record_keys_path + "'");
  }
  if (pc::Gf1Card* card = pc::TheGf1()) card->SetSink(nullptr);
  outputs.audio->Finish();
  if (!options.wav_path.empty() && !resampled_wav && !wav.Ok()) {
    failed("--wav: cannot write '" + options.wav_path + "': " + wav.Error());
  }
  if (stems && !stems->Failed().empty()) failed("--stems: cannot write '" + stems->Failed() + "'");
#if QVMOD_HAVE_SNDFILE
  if (sound_file && !sound_file->Ok()) {
    failed(std::string(resampled_wav ? "--wav" : "--flac") + ": cannot write '" +
           (resampled_wav ? options.wav_path : options.flac_path) + "': " + sound_file->Error());
  }
#endif
#if QVMOD_HAVE_VIDEO
  // A video that cannot be written ends its run by the user break; the list goes on.
  if (video && !video->Ok()) {
    failed("--video: " + video->Error());
    code = kOutputFailed;
  }
#endif

  for (size_t i = 0; i < options.shots.size(); ++i) {
    if (!shot_taken[i])
      Note(notes, "--shot: the run ended before " + options.shots[i].path + " was due");
  }
  std::string error;
  if (!options.dump_path.empty() && !WriteDump(options.dump_path, error))
    failed("--dump: " + error);
  if (!options.png_path.empty() && !WriteLastGraphicsPng(options.png_path, error)) {
    // No mode 13h screen shown is no failed write: then there is no file, as the option says.
    if (GraphicsScreenShown())
      failed("--png: " + error);
    else
      Note(notes, "--png: " + error);
  }

  if (limit_reached) {
    const std::string at =
        SecondsText(options.has_time_limit ? options.time_limit : kHeadlessTimeLimit);
    Note(notes,
         SongPrefix(options) + (options.has_time_limit
                                    ? "ended at the time limit, " + at + " s"
                                    : "ended after " + at +
                                          " s, the limit of a headless run that "
                                          "may loop for ever (--loops 0 or the file selector, no "
                                          "--time-limit)"));
  }
  // The program's own exit code stays 0 after its report; the process says it failed.
  if (std::optional<std::string> report = FatalReportSeen(ReadTextCells())) {
    Note(notes, SongPrefix(options) + *report);
    code = kSongFailed;
  }
  if (end) end->at_limit = limit_reached;
  return code;
}

}  // namespace host
