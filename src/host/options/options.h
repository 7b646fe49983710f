// The host's command line: options for the PC and the run, then the DOS command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/keys/key_script.h"
#include "platform/core/clock.h"
#include "platform/core/machine.h"

namespace host {

// A picture of the screen at a virtual time: PNG in mode 13h, a dump in text mode.
struct Shot {
  pc::Time at = 0;
  std::string path;
};

// The sound device: PulseAudio when a server answers, else SDL2's; or one of them only.
enum class AudioChoice { kAny, kSdl, kPulse };

struct Options {
  bool headless = false;
  bool window = false;
  AudioChoice audio = AudioChoice::kAny;
  bool help = false;
  bool version = false;
  pc::MachineSettings machine;  // cpu, vga, ems, gus, heap; args are the DOS parameters
  std::vector<KeyEvent> keys;
  std::string record_keys_path;  // the PC's keys of the run, written as a key script
  bool has_time_limit = false;
  pc::Time time_limit = 0;
  bool quiet_end = false;  // the time limit ends the song as Esc does
  bool whole_run = false;  // recordings from the PC's start, not from the song's first row
  bool quiet = false;      // no progress line on a terminal
  bool shuffle = false;    // the list in a random order
  bool has_loops = false;
  uint16_t loops = 0;  // passes through a song's loop point; 0: for ever
  unsigned rate = 0;   // of resampled sound files; 0: the default
  std::string wav_path;
  std::string flac_path;
  std::string stems_path;  // one file per channel: %c its number
  std::string dump_path;
  std::string png_path;
  std::vector<Shot> shots;
  std::string video_path;
  unsigned video_fps = 0;                 // 0: one frame per VGA frame
  int video_width = 0, video_height = 0;  // 0: the default size
  bool video_lossless = false;
  std::string font_path = "/usr/share/consolefonts/default8x16.psf.gz";  // the window's
};

// Fills options from the words after the program name. On a bad word returns false with
// one line for standard error in error.
bool ParseOptions(const std::vector<std::string>& words, Options& options, std::string& error);

// What --help prints.
std::string HelpText();

// The loop limit of a run: --loops, else 1 for a headless run with a sound file, else 0.
uint16_t LoopsOf(const Options& options);

// Whether a headless run is stopped at one hour: nothing else bounds it, as it has no time
// limit and either a song that may loop for ever (--loops 0) or the file selector.
bool CappedAtOneHour(const Options& options);

}  // namespace host
