/*
 * Turns the command line into Options through one table, kOptions, which also supplies the help
 * text. ParseOptions walks the words, passes those that are not options on as the program's
 * arguments, looks the others up by name, fetches a value where the table names one, and hands
 * both to Apply to check and store. The first error ends the parse with a message in error, and
 * options then keeps what earlier words set. HelpText prints the same table, wrapped to a fixed
 * width.
 */
#include "host/options.h"

#include "host/seconds_text.h"

namespace host {

namespace {

// Takes decimal digits alone, so signs and blanks fail. The limit of 9 digits keeps the number
// below 1000000000, which fits a 32-bit unsigned long, so stoul cannot throw. A number above max
// is still stored in value, but the result is false.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  value = std::stoul(text);
  return value <= max;
}

// The name must match exactly; on a mismatch cpu keeps its former value.
bool ParseCpu(const std::string& v, pc::CpuClass& cpu) {
  static const struct {
    const char* name;
    pc::CpuClass cpu;
  } kCpus[] = {{"8086", pc::CpuClass::k8086}, {"8088", pc::CpuClass::k8088},
               {"286", pc::CpuClass::k80286}, {"386", pc::CpuClass::k80386},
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
  if (v == "none") {
    m.ems = false;
    return true;
  }
  size_t colon = v.find(':');
  // The colon must be at index 3, which fixes the form D.D: and also guarantees that v[0] to v[2]
  // exist. With no colon, npos differs from 3 and the test ends before any indexing.
  if (colon != 3 || v[1] != '.' || v[0] < '1' || v[0] > '9' || v[2] < '0' || v[2] > '9') {
    return false;
  }
  unsigned long pages = 0;
  // The settings are written only after the page count has passed, so a bad value leaves m
  // unchanged. A count of 0 is accepted here.
  if (!ParseNumber(v.substr(colon + 1), 2048, pages)) return false;
  m.ems = true;
  // Packs the major digit into the high four bits and the minor into the low four: 4.0 becomes
  // 0x40 and 3.2 becomes 0x32.
  m.ems_version = uint8_t((v[0] - '0') << 4 | (v[2] - '0'));
  m.ems_pages = uint16_t(pages);
  return true;
}

enum class Opt {
  kHeadless, kWindow, kAudio, kHelp, kVersion, kNoVga, kNoGus,
  kKeys, kTimeLimit, kWav, kDump, kPng, kShot, kCpu, kEms, kGusMem, kHeap, kFont,
};

struct OptionInfo {
  const char* name;
  Opt opt;
  const char* value;  // the value's name, null for a switch
  const char* help;
};

// FindOption searches this table and HelpText lists it in this order. A new entry also needs an
// Opt value and a case in Apply.
constexpr OptionInfo kOptions[] = {
    {"--headless", Opt::kHeadless, nullptr,
     "no terminal, window or sound device; virtual time runs as fast as the host allows"},
    {"--window", Opt::kWindow, nullptr, "show the PC in a window instead of the terminal"},
    {"--audio", Opt::kAudio, "sdl|pulse",
     "the sound device: PulseAudio, or SDL2's (default: PulseAudio when a server answers, "
     "otherwise SDL2's)"},
    {"--font", Opt::kFont, "FILE",
     "the window's 8 x 16 code page 437 font, a PSF console font (default "
     "/usr/share/consolefonts/default8x16.psf.gz)"},
    {"--keys", Opt::kKeys, "SCRIPT",
     "key events at virtual times, e.g. \"1.5:Enter 3:PgDn 4:+Down 4.6:-Down 9:Alt+X\": "
     "seconds from program start, then a key; a bare key is pressed and released 40 ms "
     "later, +KEY is a press only, -KEY a release only; chords with Shift+, Ctrl+, Alt+. "
     "Keys: Esc Enter Up Down Left Right PgUp PgDn Home End Ins Del KpPlus KpMinus Space "
     "Tab Backspace F1..F12 0..9 A..Z"},
    {"--time-limit", Opt::kTimeLimit, "S",
     "end the run with the user break after S seconds of virtual time (a headless run "
     "without it ends so after one hour)"},
    {"--wav", Opt::kWav, "FILE",
     "write the card's output to FILE as 16-bit stereo WAV at 19294 Hz"},
    {"--dump", Opt::kDump, "FILE",
     "write the final text screen to FILE: a header line, then for each of the 25 rows "
     "its 80 characters as UTF-8 and a line of its 80 attributes in hex"},
    {"--png", Opt::kPng, "FILE", "write the final VGA screen to FILE as a PNG (mode 13h only)"},
    {"--shot", Opt::kShot, "S:FILE",
     "at S seconds of virtual time write the screen to FILE: a PNG in mode 13h, a dump "
     "(as --dump) in text mode; may be given more than once"},
    {"--cpu", Opt::kCpu, "TYPE", "the processor: 8086, 8088, 286, 386 or 486 (default 486)"},
    {"--no-vga", Opt::kNoVga, nullptr, "a PC without a VGA"},
    {"--ems", Opt::kEms, "none|V.V:PAGES",
     "the EMS driver: none, or its version and pages of 16 KB up to 2048 (default 4.0:512)"},
    {"--no-gus", Opt::kNoGus, nullptr, "a PC without the sound card"},
    {"--gus-mem", Opt::kGusMem, "KB", "the card's memory: 256, 512, 768 or 1024 (default 1024)"},
    {"--heap", Opt::kHeap, "KB", "the program's heap, 1 to 620 (default 620)"},
    {"--help", Opt::kHelp, nullptr, "show this help and exit"},
    {"--version", Opt::kVersion, nullptr, "show the version and exit"},
};

const OptionInfo* FindOption(const std::string& name) {
  for (const OptionInfo& o : kOptions) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

bool Apply(const OptionInfo& o, const std::string& v, Options& options, std::string& error) {
  pc::MachineSettings& m = options.machine;
  unsigned long n = 0;
  // Always returns false, so a case can set the message and fail in one expression, as in
  // 'ParseCpu(v, m.cpu) || bad(...)'.
  auto bad = [&](const char* expected) {
    error = std::string(o.name) + ": bad value '" + v + "' (expected " + expected + ")";
    return false;
  };
  switch (o.opt) {
    case Opt::kHeadless: options.headless = true; return true;
    case Opt::kWindow: options.window = true; return true;
    case Opt::kAudio:
      if (v == "sdl") options.audio = AudioChoice::kSdl;
      else if (v == "pulse") options.audio = AudioChoice::kPulse;
      else return bad("sdl or pulse");
      return true;
    case Opt::kHelp: options.help = true; return true;
    case Opt::kVersion: options.version = true; return true;
    case Opt::kNoVga: m.vga = false; return true;
    case Opt::kNoGus: m.gus = false; return true;
    case Opt::kKeys:
      return ParseKeyScript(v, options.keys, error);
    case Opt::kTimeLimit:
      if (!ParseSeconds(v, options.time_limit)) return bad("seconds");
      options.has_time_limit = true;
      return true;
    case Opt::kFont:
      if (v.empty()) return bad("a file name");
      options.font_path = v;
      return true;
    case Opt::kWav:
    case Opt::kDump:
    case Opt::kPng:
      // An empty path is how RunOnPc recognises an output that was not asked for, so an empty name
      // must not get through as a value.
      if (v.empty()) return bad("a file name");
      (o.opt == Opt::kWav ? options.wav_path : o.opt == Opt::kDump ? options.dump_path
                                                                    : options.png_path) = v;
      return true;
    case Opt::kShot: {
      size_t colon = v.find(':');
      Shot shot;
      // The first colon ends the time, so the file name may contain more: 12:a:b.png means a:b.png
      // at 12 seconds. A name that is empty after the colon is refused.
      if (colon == std::string::npos || !ParseSeconds(v.substr(0, colon), shot.at) ||
          colon + 1 == v.size()) {
        return bad("SECONDS:FILE");
      }
      shot.path = v.substr(colon + 1);
      options.shots.push_back(shot);
      return true;
    }
    case Opt::kCpu:
      return ParseCpu(v, m.cpu) || bad("8086, 8088, 286, 386 or 486");
    case Opt::kEms:
      return ParseEms(v, m) || bad("none or VERSION:PAGES, e.g. 4.0:512");
    case Opt::kGusMem:
      // Zero is a multiple of 256 too and needs its own test. For example, 300 leaves 44 and is
      // refused, while 768 leaves 0 and passes.
      if (!ParseNumber(v, 1024, n) || n == 0 || n % 256 != 0) return bad("256, 512, 768 or 1024");
      m.gus_kb = uint16_t(n);
      return true;
    case Opt::kHeap:
      if (!ParseNumber(v, pc::kMaxHeapKb, n) || n == 0) return bad("1 to 620");
      m.heap_kb = uint16_t(n);
      return true;
  }
  return false;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& words, Options& options, std::string& error) {
  bool options_end = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Words without a leading '--', including a single '-' or '-x', go to the program in their
    // order, as does everything after a bare '--'.
    if (options_end || word.size() < 2 || word.compare(0, 2, "--") != 0) {
      options.machine.args.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    size_t eq = word.find('=');
    // Without '=', eq is npos and substr yields the whole word as the name.
    std::string name = word.substr(0, eq);
    const OptionInfo* o = FindOption(name);
    if (!o) {
      error = "unknown option '" + name + "' (see --help)";
      return false;
    }
    std::string value;
    if (!o->value) {
      // A switch is refused even with nothing after the '=', as in '--help='.
      if (eq != std::string::npos) {
        error = name + " takes no value";
        return false;
      }
    } else if (eq != std::string::npos) {
      value = word.substr(eq + 1);
    } else if (i + 1 < words.size()) {
      // The next word is taken whatever it looks like, even if it starts with '--', and the
      // increment keeps the loop from reading it again as an option.
      value = words[++i];
    } else {
      error = name + " needs a value: " + o->value;
      return false;
    }
    // Values are applied in the order given: a second --cpu replaces the first, whereas each
    // --shot adds another entry.
    if (!Apply(*o, value, options, error)) return false;
  }
  return true;
}

namespace {

// Appends text in lines of at most kHelpWidth columns, each indented to kHelpColumn.
constexpr size_t kHelpColumn = 24;
constexpr size_t kHelpWidth = 79;

void AppendWrapped(std::string& out, const std::string& head, const std::string& text) {
  std::string line = head;
  auto flush = [&] {
    out += line + "\n";
    line.clear();
  };
  // A head of 23 or more columns gets a line of its own, so at least two blanks separate a shorter
  // one from its text. '  --ems none|V.V:PAGES' has 22 and stays on the line.
  if (line.size() >= kHelpColumn - 1) flush();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    // Breaks only when the line already holds text beyond the indent, so an overlong word does not
    // leave a blank line before it. At 70 columns a word of 8 still fits, 70 + 1 + 8 = 79, and one
    // of 9 wraps.
    if (line.size() > kHelpColumn && line.size() + 1 + word.size() > kHelpWidth) flush();
    if (line.size() < kHelpColumn) {
      line.resize(kHelpColumn, ' ');
    } else {
      line += ' ';
    }
    line += word;
  }
  flush();
}

}  // namespace

std::string HelpText() {
  std::string text =
      "Usage: qvmod [OPTION]... [FILE [PARAMETER]...]\n"
      "Plays the MOD file FILE, or lets you choose one, on a PC with the sound card.\n"
      "Options take their value after '=' or as the next word; '--' ends the options.\n\n";
  for (const OptionInfo& o : kOptions) {
    AppendWrapped(text, "  " + std::string(o.name) + (o.value ? std::string(" ") + o.value : ""),
                  o.help);
  }
  text +=
      "\nAt the end the final text screen is written to standard output, and the exit\n"
      "code is the program's. The host's own exit codes: 2 for a bad command line,\n"
      "124 when the program stops touching the PC (the watchdog).\n";
  return text;
}

}  // namespace host
