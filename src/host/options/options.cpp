/*
 * Turns the words of the command line into Options, and writes the help from the same table of
 * options. ParseOptions finds each option in kOptions, fetches a value when the table names one,
 * and hands both to Apply, which checks and stores it; other words become the program's arguments.
 * The first bad word ends the parse with a message in error, and what was stored before it stays.
 * LoopsOf and CappedAtOneHour combine several options, so they give the final answer only after
 * the parse.
 */
#include "host/options/options.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/base/seconds_text.h"
#include "host/base/video_format.h"

namespace host {

namespace {

// A key script kept in a file (--keys @FILE).
// Far beyond any session's keys; a file past it is no key script.
constexpr std::uintmax_t kLongestScript = 64 << 20;

// Reads the whole file into script. The checks run before the open, cheapest first, and each
// failure leaves script untouched and a full message in error.
bool ReadScript(const std::string& path, std::string& script, std::string& error) {
  std::error_code ec;
  // A folder or a device (a script "@/dev/zero") would never read as a file does.
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "--keys: '" + path + "' is not a file";
    return false;
  }
  // A size of exactly 64 << 20 bytes still passes. If the size cannot be read, file_size returns
  // the largest uintmax_t, which is refused here too.
  if (std::filesystem::file_size(path, ec) > kLongestScript) {
    error = "--keys: '" + path + "' is longer than a key script may be (64 MB)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "--keys: cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Takes decimal digits only: no sign, space or hex. Nine digits at most keep stoul from
// overflowing, as 999999999 fits in 32 bits; ten digits are refused even if they are leading
// zeros. value is also written when it exceeds max, so a caller must heed the result before using
// it.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  value = std::stoul(text);
  return value <= max;
}

// WIDTHxHEIGHT in even numbers, as the encoders' colour planes need.
bool ParseVideoSize(const std::string& v, Options& options) {
  constexpr unsigned long kLargest = 7680;
  // "1280x800" splits at index 4 into 1280 and 800. A missing x is tested first, because npos + 1
  // would wrap to 0. "1280x" leaves an empty height, which ParseNumber refuses, and "1281x800"
  // fails as odd. The options change only when both numbers pass.
  size_t x = v.find('x');
  unsigned long w = 0, h = 0;
  if (x == std::string::npos || !ParseNumber(v.substr(0, x), kLargest, w) ||
      !ParseNumber(v.substr(x + 1), kLargest, h) || w < 16 || h < 16 || w % 2 || h % 2) {
    return false;
  }
  options.video_width = int(w);
  options.video_height = int(h);
  return true;
}

// Only the exact names match, so "80386" is refused; cpu keeps its value then.
bool ParseCpu(const std::string& v, pc::CpuClass& cpu) {
  static const struct {
    const char* name;
    pc::CpuClass cpu;
  } kCpus[] = {{"8086", pc::CpuClass::k8086},
               {"8088", pc::CpuClass::k8088},
               {"286", pc::CpuClass::k80286},
               {"386", pc::CpuClass::k80386},
               {"486", pc::CpuClass::k80486}};
  for (const auto& c : kCpus) {
    if (v == c.name) {
      cpu = c.cpu;
      return true;
    }
  }
  return false;
}

// "none" or VERSION:PAGES with VERSION as major.minor, one digit each.
bool ParseEms(const std::string& v, pc::MachineSettings& m) {
  // Version and pages keep their earlier values; only the driver is switched off.
  if (v == "none") {
    m.ems = false;
    return true;
  }
  size_t colon = v.find(':');
  // The colon has to be at index 3, which also proves that v[0] to v[2] exist before they are
  // read. "4.0:512" passes; "4.00:512" has its colon at 4 and fails.
  if (colon != 3 || v[1] != '.' || v[0] < '1' || v[0] > '9' || v[2] < '0' || v[2] > '9') {
    return false;
  }
  unsigned long pages = 0;
  if (!ParseNumber(v.substr(colon + 1), 2048, pages)) return false;
  m.ems = true;
  // The major digit goes in the high four bits and the minor in the low four: 4.0 becomes 0x40 and
  // 3.2 becomes 0x32.
  m.ems_version = uint8_t((v[0] - '0') << 4 | (v[2] - '0'));
  m.ems_pages = uint16_t(pages);
  return true;
}

// A new option needs an entry here, a row in kOptions and a case in Apply. Without the row its
// name is reported as unknown. The switch in Apply has no default, so a compiler that checks
// switches over enums can point out a missing case.
enum class Opt {
  kHeadless,
  kWindow,
  kAudio,
  kHelp,
  kVersion,
  kNoVga,
  kNoGus,
  kKeys,
  kTimeLimit,
  kQuietEnd,
  kWholeRun,
  kQuiet,
  kLoops,
  kRate,
  kWav,
  kFlac,
  kStems,
  kDump,
  kPng,
  kShot,
  kCpu,
  kEms,
  kGusMem,
  kHeap,
  kFont,
  kVideo,
  kVideoFps,
  kVideoSize,
  kVideoLossless,
  kShuffle,
  kRecordKeys,
};

// value steers the parse as well as the help: null means that "=..." after the name is refused,
// anything else that a value must follow. name includes the two dashes, as it is compared with the
// word typed.
struct OptionInfo {
  const char* name;
  Opt opt;
  const char* value;  // the value's name, null for a switch
  const char* help;
};

// The help lists the options in this order. The ranges and defaults in the texts are written by
// hand, so a change to a limit in Apply or to a default in LoopsOf has to be made here as well.
constexpr OptionInfo kOptions[] = {
    {"--headless", Opt::kHeadless, nullptr,
     "no terminal, window or sound device; virtual time runs as fast as the host allows"},
    {"--window", Opt::kWindow, nullptr, "show the PC in a window instead of the terminal"},
    {"--audio", Opt::kAudio, "sdl|pulse",
     "the sound device: PulseAudio, or SDL2's (default: PulseAudio when a server answers "
     "within 2 s, otherwise SDL2's)"},
    {"--font", Opt::kFont, "FILE",
     "the window's 8 x 16 code page 437 font, a PSF console font (default "
     "/usr/share/consolefonts/default8x16.psf.gz)"},
    {"--keys", Opt::kKeys, "SCRIPT",
     "key events at virtual times, e.g. \"1.5:Enter 3:PgDn 4:+Down 4.6:-Down 9:Alt+X\": "
     "seconds from program start, then a key; a bare key is pressed and released 40 ms "
     "later, +KEY is a press only, -KEY a release only; chords with Shift+, Ctrl+, Alt+. "
     "Keys: Esc Enter Up Down Left Right PgUp PgDn Home End Ins Del KpPlus KpMinus Space "
     "Tab Backspace F1..F12 0..9 A..Z, and the modifiers alone: LShift RShift Ctrl Alt "
     "RCtrl RAlt (\"1:+Alt 1.5:X 2:-Alt\" holds Alt while X is pressed), or any key by its "
     "scan code in hex, #2B or #E035 for a grey one; @FILE reads the script from FILE; in a "
     "list the times start again with each song"},
    {"--record-keys", Opt::kRecordKeys, "FILE",
     "write every key the PC receives, at the exact virtual time it receives it, to FILE "
     "as a key script: --keys @FILE plays the same session again"},
    {"--time-limit", Opt::kTimeLimit, "S",
     "end each song's run with the user break after S seconds of virtual time, with a line "
     "on standard error; a list goes on with the next song (a headless run that may loop "
     "for ever, with --loops 0 or the file selector, ends so after one hour)"},
    {"--quiet-end", Opt::kQuietEnd, nullptr,
     "with --time-limit: at the limit the song ends as with Esc, an ordinary end with exit "
     "code 0 and no \"Execution aborted.\""},
    {"--quiet", Opt::kQuiet, nullptr,
     "no progress line and no summary: a headless run that writes --wav, --flac or "
     "--video shows them on standard error when it is a terminal"},
    {"--whole-run", Opt::kWholeRun, nullptr,
     "--wav, --flac and --video record the PC's whole run from its start, on the time "
     "axis of --keys and --shot (default: from the song's first row)"},
    {"--loops", Opt::kLoops, "N",
     "a song that loops (by its restart position or a jump back) ends after N passes "
     "through to its loop point, the first place its own course reaches again, as a song "
     "without a restart does; the position and row keys add no passes; 0: loop for ever "
     "(default 1 for a headless run with --wav, --flac or --video, else 0)"},
    {"--wav", Opt::kWav, "FILE",
     "write the card's output to FILE as 16-bit stereo WAV at the card's own rate of "
     "19293.75 Hz, labelled 19294 Hz (13 ppm fast, 47 ms in an hour), or at --rate; '-' is "
     "standard output, and the final screen then goes to standard error; in real time the "
     "sound goes to the file, not to the sound device"},
    {"--flac", Opt::kFlac, "FILE",
     "write the card's output to FILE as 16-bit stereo FLAC at --rate, with the song's "
     "title as its TITLE tag (needs libsndfile); in real time, as with --wav, the sound "
     "goes to the file only"},
    {"--stems", Opt::kStems, "PATTERN",
     "write each channel of the song to a 16-bit stereo WAV file of its own, beside or "
     "instead of --wav: the channel's voice as it leaves the card's mixer, with its volume "
     "and pan, before the channels are summed; %c in PATTERN is the channel's number, 1 to "
     "8; at the card's rate or at --rate, and from the song's first row, as --wav"},
    {"--rate", Opt::kRate, "HZ",
     "resample --wav, --stems and --flac to 44100 or 48000 Hz as for the sound device "
     "(default: --wav at the card's 19293.75 Hz, labelled 19294 Hz, --stems as --wav, "
     "--flac at 44100; needs libsndfile)"},
    {"--dump", Opt::kDump, "FILE",
     "write the final text screen to FILE: a header line, then for each of the 25 rows "
     "its 80 characters as UTF-8 and a line of its 80 attributes in hex"},
    {"--png", Opt::kPng, "FILE",
     "at the end write the last VGA screen shown to FILE as a PNG: the screen if it is in "
     "mode 13h, else the last mode 13h frame before the program went back to text (no file "
     "if there was none); for a view at a given moment use --shot"},
    {"--shot", Opt::kShot, "S:FILE",
     "at S seconds of virtual time write the screen to FILE: a PNG in mode 13h, a dump "
     "(as --dump) in text mode; may be given more than once"},
    {"--shuffle", Opt::kShuffle, nullptr,
     "play the list (the songs named, the songs in archives named, the entries of "
     "playlists named) in a random order"},
    {"--video", Opt::kVideo, "FILE",
     "record the screen and the sound of the run into FILE: .mkv (H.264 and FLAC), .mp4 "
     "(H.264 and AAC) or .webm (VP9 and Opus); needs FFmpeg's libraries"},
    {"--video-fps", Opt::kVideoFps, "N",
     "the screen at every 1/N s of virtual time, 1 to 240 (default: each VGA frame, "
     "about 70 a second)"},
    {"--video-size", Opt::kVideoSize, "WxH",
     "the video's frame size in even numbers (default 1280x800; a .webm file's height "
     "rounded up to a multiple of 6, so that it shows as 4:3); each mode is scaled by "
     "whole pixels to fit (or shrunk to fit, if too large), centred"},
    {"--video-lossless", Opt::kVideoLossless, nullptr, "lossless video (FFV1) in a .mkv file"},
    {"--cpu", Opt::kCpu, "TYPE", "the processor: 8086, 8088, 286, 386 or 486 (default 486)"},
    {"--no-vga", Opt::kNoVga, nullptr, "a PC without a VGA"},
    {"--ems", Opt::kEms, "none|V.V:PAGES",
     "the EMS driver: none, or its version and pages of 16 KB up to 2048 (default 4.0:512)"},
    {"--no-gus", Opt::kNoGus, nullptr, "a PC without the sound card"},
    {"--gus-mem", Opt::kGusMem, "KB", "the card's memory: 256, 512, 768 or 1024 (default 1024)"},
    {"--heap", Opt::kHeap, "KB", "the program's heap, 1 to 620 (default 620)"},
    {"--help", Opt::kHelp, nullptr, "show this help and exit (also -h)"},
    {"--version", Opt::kVersion, nullptr, "show the version and exit (also -V)"},
};

// Compares whole names, so a shortened "--head" finds nothing. The pointer leads into the constant
// table and stays valid for the whole run.
const OptionInfo* FindOption(const std::string& name) {
  for (const OptionInfo& o : kOptions) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

// Checks and stores one option; v is empty for a switch. On false, error holds the message. A
// single-valued option given twice keeps the later value, while each --shot adds to a list.
bool Apply(const OptionInfo& o, const std::string& v, Options& options, std::string& error) {
  pc::MachineSettings& m = options.machine;
  unsigned long n = 0;
  // Returns false in every case, so "return ParseCpu(...) || bad(...)" yields true on success and
  // fills in error otherwise. --rate 22050 gives "--rate: bad value '22050' (expected 44100 or
  // 48000)".
  auto bad = [&](const char* expected) {
    error = std::string(o.name) + ": bad value '" + v + "' (expected " + expected + ")";
    return false;
  };
  switch (o.opt) {
    case Opt::kHeadless:
      options.headless = true;
      return true;
    case Opt::kWindow:
      options.window = true;
      return true;
    case Opt::kAudio:
      if (v == "sdl")
        options.audio = AudioChoice::kSdl;
      else if (v == "pulse")
        options.audio = AudioChoice::kPulse;
      else
        return bad("sdl or pulse");
      return true;
    case Opt::kHelp:
      options.help = true;
      return true;
    case Opt::kVersion:
      options.version = true;
      return true;
    case Opt::kNoVga:
      m.vga = false;
      return true;
    case Opt::kNoGus:
      m.gf1 = false;
      return true;
    case Opt::kQuietEnd:
      options.quiet_end = true;
      return true;
    case Opt::kWholeRun:
      options.whole_run = true;
      return true;
    case Opt::kQuiet:
      options.quiet = true;
      return true;
    case Opt::kKeys:
      // With "@session.txt" the script is read from session.txt. Both ways end in ParseKeyScript,
      // so a file and a typed script follow the same syntax.
      if (!v.empty() && v[0] == '@') {
        std::string script;
        if (!ReadScript(v.substr(1), script, error)) return false;
        return ParseKeyScript(script, options.keys, error);
      }
      return ParseKeyScript(v, options.keys, error);
    case Opt::kRecordKeys:
      if (v.empty()) return bad("a file name");
      options.record_keys_path = v;
      return true;
    case Opt::kLoops:
      // The limit is what uint16_t holds, so the cast below loses nothing.
      if (!ParseNumber(v, 65535, n)) return bad("0 to 65535");
      // Kept apart from the number, because a typed 0 must differ from no option at all: LoopsOf
      // would otherwise put its own default in its place.
      options.has_loops = true;
      options.loops = uint16_t(n);
      return true;
    case Opt::kRate:
      // Only these two texts pass, so stoul below cannot fail.
      if (v != "44100" && v != "48000") return bad("44100 or 48000");
      options.rate = unsigned(std::stoul(v));
      return true;
    case Opt::kTimeLimit:
      if (!ParseSeconds(v, options.time_limit)) return bad("seconds");
      // Set only after the seconds were read; the --quiet-end check and CappedAtOneHour depend on
      // it.
      options.has_time_limit = true;
      return true;
    case Opt::kFont:
      if (v.empty()) return bad("a file name");
      options.font_path = v;
      return true;
    case Opt::kWav:
    case Opt::kFlac:
    case Opt::kDump:
    case Opt::kPng:
      // Four outputs share this check. The nested conditional below yields the path member itself,
      // not a copy, so the assignment goes to the one that belongs to o.opt.
      if (v.empty()) return bad("a file name");
      (o.opt == Opt::kWav    ? options.wav_path
       : o.opt == Opt::kFlac ? options.flac_path
       : o.opt == Opt::kDump ? options.dump_path
                             : options.png_path) = v;
      return true;
    case Opt::kStems:
      // Each channel gets a file of its own, and without %c they would all have the same name.
      if (v.find("%c") == std::string::npos)
        return bad("a file name with %c, the channel's number");
      options.stems_path = v;
      return true;
    case Opt::kShot: {
      // Splits at the first colon, so a file name may contain others: "12.5:a:b.png" is second
      // 12.5 and the file "a:b.png". An empty name after the colon is refused.
      size_t colon = v.find(':');
      Shot shot;
      if (colon == std::string::npos || !ParseSeconds(v.substr(0, colon), shot.at) ||
          colon + 1 == v.size()) {
        return bad("SECONDS:FILE");
      }
      shot.path = v.substr(colon + 1);
      options.shots.push_back(shot);
      return true;
    }
    case Opt::kVideo:
      // The extension is checked here, so a wrong one ends the parse before the run. The text
      // built for the message lives until bad returns, which makes its c_str() valid there.
      if (!VideoFormatOf(v)) return bad(("a file name ending in " + VideoExtensionsText()).c_str());
      options.video_path = v;
      return true;
    case Opt::kVideoFps:
      // 0 passes ParseNumber, but the picture interval is 1/N s, so it is refused separately.
      if (!ParseNumber(v, 240, n) || n == 0) return bad("1 to 240");
      options.video_fps = unsigned(n);
      return true;
    case Opt::kVideoSize:
      return ParseVideoSize(v, options) || bad("WIDTHxHEIGHT, even numbers from 16 to 7680");
    case Opt::kVideoLossless:
      options.video_lossless = true;
      return true;
    case Opt::kShuffle:
      options.shuffle = true;
      return true;
    case Opt::kCpu:
      return ParseCpu(v, m.cpu) || bad("8086, 8088, 286, 386 or 486");
    case Opt::kEms:
      return ParseEms(v, m) || bad("none or VERSION:PAGES, e.g. 4.0:512");
    case Opt::kGusMem:
      // Of 1 to 1024 the remainder test leaves the four sizes named: 512 % 256 is 0, but 300 % 256
      // is 44.
      if (!ParseNumber(v, 1024, n) || n == 0 || n % 256 != 0) return bad("256, 512, 768 or 1024");
      m.gf1_kb = uint16_t(n);
      return true;
    case Opt::kHeap:
      // The upper bound is the machine's own constant, while the message and the help give it as
      // the number 620.
      if (!ParseNumber(v, pc::kMaxHeapKb, n) || n == 0) return bad("1 to 620");
      m.heap_kb = uint16_t(n);
      return true;
  }
  return false;
}

}  // namespace

// words must not include the program's own name, since the loop starts at the first word and would
// take it for a file.
bool ParseOptions(const std::vector<std::string>& words, Options& options, std::string& error) {
  bool options_end = false;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    // The short forms every program answers.
    if (!options_end && (word == "-h" || word == "-V"))
      word = word == "-h" ? "--help" : "--version";
    // A lone "-" and words with a single dash count as arguments, as does everything after "--":
    // "-- --help" names a file called --help.
    if (options_end || word.size() < 2 || word.compare(0, 2, "--") != 0) {
      options.machine.args.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    // Only the first '=' divides, so "--wav=a=b.wav" gives the name --wav and the value "a=b.wav".
    // Without one, eq is npos and substr returns the whole word.
    size_t eq = word.find('=');
    std::string name = word.substr(0, eq);
    const OptionInfo* o = FindOption(name);
    if (!o) {
      error = "unknown option '" + name + "' (see --help)";
      return false;
    }
    std::string value;
    if (!o->value) {
      if (eq != std::string::npos) {
        error = name + " takes no value";
        return false;
      }
    } else if (eq != std::string::npos) {
      value = word.substr(eq + 1);
    } else if (i + 1 < words.size()) {
      // The next word is taken whatever it looks like, so "--wav -" can name standard output. The
      // increment keeps the loop from reading it again as an argument.
      value = words[++i];
    } else {
      error = name + " needs a value: " + o->value;
      return false;
    }
    if (!Apply(*o, value, options, error)) return false;
  }
  // Tested after the loop, so the two options may come in either order.
  if (options.quiet_end && !options.has_time_limit) {
    error = "--quiet-end needs --time-limit";
    return false;
  }
  return true;
}

// A typed --loops wins, even 0. Otherwise "--headless --wav=a.wav" gives 1, so that the recording
// ends. "--wav=a.wav" without --headless gives 0, and so does "--headless --dump=a.txt", as a dump
// does not count as a recording.
uint16_t LoopsOf(const Options& options) {
  if (options.has_loops) return options.loops;
  const bool recording = !options.wav_path.empty() || !options.flac_path.empty() ||
                         !options.video_path.empty() || !options.stems_path.empty();
  return options.headless && recording ? 1 : 0;
}

// True for headless runs that might not end by themselves. "--headless a.mod" loops for ever by
// default and is capped; with --wav it plays one pass and is not. Without a file the selector
// opens, so the run is capped even with --wav. A --time-limit of any length takes the place of the
// cap.
bool CappedAtOneHour(const Options& options) {
  return options.headless && !options.has_time_limit &&
         (LoopsOf(options) == 0 || options.machine.args.empty());
}

namespace {

// Appends text in lines of at most kHelpWidth columns, each indented to kHelpColumn.
constexpr size_t kHelpColumn = 24;
constexpr size_t kHelpWidth = 79;

// Puts head at the left and text from column 24 on. "  --ems none|V.V:PAGES" is 22 characters
// long, so two blanks follow it and the text starts on the same line; a head of 23 or more gets a
// line of its own, because less than two blanks would be left.
void AppendWrapped(std::string& out, const std::string& head, const std::string& text) {
  std::string line = head;
  auto flush = [&] {
    out += line + "\n";
    line.clear();
  };
  if (line.size() >= kHelpColumn - 1) flush();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    // The last word has no space after it and ends with the text; pos then lies past the end,
    // which stops the loop.
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    // A line of 70 columns takes a word of 8, as 70 + 1 + 8 = 79, but not one of 9. The first test
    // lets the first word of a line through whatever its length, so an overlong word runs past the
    // edge instead of causing empty lines.
    if (line.size() > kHelpColumn && line.size() + 1 + word.size() > kHelpWidth) flush();
    // Shorter than the column means a head or a fresh line: blanks fill it up, and the word
    // follows without another space.
    if (line.size() < kHelpColumn) {
      line.resize(kHelpColumn, ' ');
    } else {
      line += ' ';
    }
    line += word;
  }
  // The last line is still held in line when the words run out.
  flush();
}

}  // namespace

// Joins a fixed introduction, one wrapped entry for each row of kOptions, and fixed notes on keys
// and exit codes. The fixed parts do not go through AppendWrapped, so their line breaks and
// indents are set by hand in the strings.
std::string HelpText() {
  std::string text =
      "Usage: qvmod [OPTION]... [FILE|FOLDER|ARCHIVE|PLAYLIST]...\n"
      "Plays the MOD file FILE, or lets you choose one, on a PC with the sound card.\n"
      "Several files play one after another, each in a fresh run of the PC; a FOLDER\n"
      "opens the file selector there. An ARCHIVE (.zip, .tar, .7z, .lha, .rar, ...)\n"
      "plays the songs in it, a PLAYLIST (.m3u, .m3u8, .pls) its entries; a compressed\n"
      "file (.gz, .xz, .bz2, .zst, ...) is the file in it, and a module packed by an\n"
      "Amiga packer (MMCMP, PowerPacker, XPK) plays unpacked. In the file selector an\n"
      "archive is a folder. In the names of output files (--wav, --flac, --stems,\n"
      "--video, --dump, --png, --shot) %n stands for the song's name without its\n"
      "extension; several files need it in every one, and no two songs or outputs may\n"
      "write the same file. Options take their value after '=' or as the next word;\n"
      "'--' ends the options.\n\n";
  for (const OptionInfo& o : kOptions) {
    // The head is the name and, for an option that takes one, its value's name, as in "  --rate
    // HZ".
    AppendWrapped(text, "  " + std::string(o.name) + (o.value ? std::string(" ") + o.value : ""),
                  o.help);
  }
  text +=
      "\nKeys while a song plays:\n"
      "  Page Down, Page Up    next, previous song position\n"
      "  Up, Down              previous, next row\n"
      "  Left, Right           the four channels the text view shows\n"
      "  + and -               master volume up and down (keypad or main keyboard)\n"
      "  1 to 8                switch a channel off or on\n"
      "  Enter                 next view: text, oscilloscope, spectrum\n"
      "  Esc                   end the song: the next file, the file selector, or the end\n"
      "  Alt-X                 quit (also ends a list of files)\n"
      "The player's own keys, in a terminal or a window (not in --keys scripts):\n"
      "  Space                 pause and resume (n, p and Alt-X act at once)\n"
      "  n                     with several files: the next one\n"
      "  p                     with several files: the previous one, or this one\n"
      "                        from its start once it has played 3 s\n"
      "The desktop's media keys and controls (MPRIS, on the session bus, as\n"
      "org.mpris.MediaPlayer2.qvmod) act as these: Play, Pause and PlayPause as\n"
      "Space, Next and Previous as n and p, Stop as Alt-X.\n"
      "Keys in the file selector:\n"
      "  Up, Down, Page Up, Page Down   move the bar (a page is eight entries)\n"
      "  Enter                 open the folder or play the file under the bar\n"
      "  Esc, Alt-X            quit\n"
      "\nAt the end the final text screen is written to standard output.\n"
      "Exit codes:\n"
      "  0    the songs played: a normal end, also after the program's own refusals\n"
      "  1    a song failed: the program ended with its error report, and standard\n"
      "       error has \"qvmod: FILE: Error #N MESSAGE\"; a list plays on and exits 1;\n"
      "       or an output (a sound, video or screen file, or standard output) could\n"
      "       not be written, or memory ran out; or a word of the command line was left\n"
      "       out: an archive without songs, or a file that does not unpack\n"
      "  2    a bad command line, an output file that cannot be created, or two\n"
      "       outputs that would write the same file; a later song of a list whose\n"
      "       output cannot be created is left out, and the list plays on\n"
      "  124  the program stopped touching the PC (the watchdog)\n"
      "  255  the user break: Ctrl-C, SIGTERM, SIGHUP, a closed window or its display\n"
      "       gone, or --time-limit without --quiet-end (\"Execution aborted.\"); the\n"
      "       user break ends a list with 255, whatever failed before it; at a time\n"
      "       limit a list goes on, and the code is the last song's\n";
  return text;
}

}  // namespace host
