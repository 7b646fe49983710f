// The layers as the include lines of src/ draw them: the program over the platform, the
// host over both, the two front ends side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSrc = fs::path(QVMOD_SOURCE_DIR) / "src";
// Files the build makes from the sources, included as if they stood beside them.
const fs::path kGenerated = fs::path(QVMOD_BUILD_DIR) / "generated";

const std::vector<std::string> kProgram = {"main/",       "util/",   "song/",
                                           "ultrasound/", "player/", "graphics/",
                                           "resource/",   "ems/",    "input/"};

struct Source {
  std::string path;  // below src/
  std::vector<std::string> includes;
  std::vector<std::string> lines;
};

std::vector<Source> Sources() {
  static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Source> sources;
  for (const auto& entry : fs::recursive_directory_iterator(kSrc)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    Source s{fs::relative(entry.path(), kSrc).string(), {}, {}};
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, include_line)) s.includes.push_back(m[1]);
      s.lines.push_back(line);
    }
    sources.push_back(std::move(s));
  }
  return sources;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool InAny(const std::string& s, const std::vector<std::string>& prefixes) {
  for (const std::string& p : prefixes)
    if (StartsWith(s, p)) return true;
  return false;
}

// What a file of src/ may include, by where it is.
bool MayInclude(const std::string& file, const std::string& header) {
  if (StartsWith(file, "platform/")) return StartsWith(header, "platform/");
  if (InAny(file, kProgram)) return StartsWith(header, "platform/") || InAny(header, kProgram);
  // The real-time run starts either front end; the sound device is the window's SDL.
  if (file == "host/run/realtime_run.cpp") return true;
  if (file == "host/audio/sdl_audio.cpp" && StartsWith(header, "host/sdl/")) return true;
  if (StartsWith(file, "host/terminal/")) return !StartsWith(header, "host/sdl/");
  if (StartsWith(file, "host/sdl/")) return !StartsWith(header, "host/terminal/");
  return !StartsWith(header, "host/terminal/") && !StartsWith(header, "host/sdl/");
}

TEST(Layering, EveryIncludeNamesAFileOfALayerBelowOrItsOwn) {
  const std::vector<Source> sources = Sources();
  ASSERT_GT(sources.size(), 100u);
  // A table of cases the rule must keep, so that the check cannot pass by allowing all.
  struct Case {
    const char* file;
    const char* header;
    bool allowed;
  } cases[] = {
      {"main/program.cpp", "host/options/options.h", false},
      {"platform/core/clock.cpp", "player/player_state.h", false},
      {"player/sequencer.cpp", "platform/core/clock.h", true},
      {"host/terminal/terminal_display.cpp", "host/sdl/sdl_window.h", false},
      {"host/sdl/sdl_window.cpp", "host/terminal/terminal_display.h", false},
      {"host/sdl/sdl_window.cpp", "host/screen/terminal_frame.h", true},
      {"host/run/pc_run.cpp", "main/program.h", true},
      {"host/files/wav_writer.cpp", "host/terminal/terminal_session.h", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MayInclude(c.file, c.header), c.allowed) << c.file << " " << c.header;
  for (const Source& s : sources) {
    for (const std::string& header : s.includes) {
      EXPECT_TRUE(fs::is_regular_file(kSrc / header) || fs::is_regular_file(kGenerated / header))
          << s.path << " includes " << header;
      EXPECT_TRUE(MayInclude(s.path, header)) << s.path << " includes " << header;
    }
  }
}

// The platform reaches the host's files through one unit.
TEST(Layering, ThePlatformCallsTheHostsFileFunctionsInOneUnit) {
  static const std::regex file_call(
      R"((::|\b)(open|openat|pread|read|write|close|fstat|stat|opendir|readdir|fopen)\s*\()");
  for (const Source& s : Sources()) {
    if (!StartsWith(s.path, "platform/") || s.path == "platform/dos/host_fs.cpp") continue;
    for (size_t i = 0; i < s.lines.size(); ++i) {
      const std::string& line = s.lines[i];
      std::smatch m;
      if (std::regex_search(line, m, file_call) && m[1] == "::")
        ADD_FAILURE() << s.path << ":" << i + 1 << ": " << line;
    }
  }
}

// The names a program header declares as the program's variables.
std::vector<std::string> ProgramVariables(const std::vector<Source>& sources) {
  static const std::regex extern_line(R"(^\s*extern\s+[^(]*?\b(\w+)\s*(\[[^\]]*\]\s*)*;)");
  std::vector<std::string> names;
  for (const Source& s : sources) {
    if (!InAny(s.path, kProgram) || s.path.size() < 2 || s.path.substr(s.path.size() - 2) != ".h")
      continue;
    for (const std::string& line : s.lines) {
      std::smatch m;
      if (std::regex_search(line, m, extern_line)) names.push_back(m[1]);
    }
  }
  return names;
}

// Whether line stores into the variable name: an assignment, an increment or a Set.
bool Writes(const std::string& line, const std::string& name) {
  if (line.find(name) == std::string::npos) return false;
  const std::string element = "\\b" + name + "\\b(\\s*\\[[^\\]]*\\])*(\\s*(\\.|->)\\s*\\w+)*";
  const std::regex store(element +
                         "\\s*(=[^=]|[-+*/|&^]=|<<=|>>=|\\+\\+|--|\\.\\s*(Set|Exchange)\\s*\\()");
  const std::regex pre("(\\+\\+|--)\\s*" + element);
  return std::regex_search(line, store) || std::regex_search(line, pre);
}

// The host gives the program its settings as a PC does, never by storing into it.
TEST(Layering, NoHostFileWritesAVariableOfTheProgram) {
  const std::vector<Source> sources = Sources();
  const std::vector<std::string> names = ProgramVariables(sources);
  for (const char* name : {"LoopLimit", "QuitFlag", "KeyDown", "Playing", "ChannelState"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  struct Case {
    const char* line;
    bool writes;
  } cases[] = {
      {"  LoopLimit = LoopsOf(options);", true},   {"  KeyDown[0x1C] = 1;", true},
      {"  ChannelState[c].On.Set(0);", true},      {"  ++LoopLimit;", true},
      {"  QuitFlag.Peek() == 0", false},           {"  if (LoopLimit == 1) return;", false},
      {"  uint16_t LoopLimitOf(Options);", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Writes(c.line, "LoopLimit") || Writes(c.line, "KeyDown") ||
                  Writes(c.line, "ChannelState") || Writes(c.line, "QuitFlag"),
              c.writes)
        << c.line;
  for (const Source& s : sources) {
    if (!StartsWith(s.path, "host/")) continue;
    for (size_t i = 0; i < s.lines.size(); ++i) {
      for (const std::string& name : names) {
        if (Writes(s.lines[i], name))
          ADD_FAILURE() << s.path << ":" << i + 1 << " writes " << name << ": " << s.lines[i];
      }
    }
  }
}

}  // namespace
