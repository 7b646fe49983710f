// The layers as the include lines of src/ draw them: the program over the platform, the
// host over both, and each of the host's folders over the folders its CMakeLists.txt links.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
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

// What a host folder uses, as the target_link_libraries of its CMakeLists.txt name it:
// other host folders by name, and "program" or "platform" for those layers.
using HostUses = std::map<std::string, std::set<std::string>>;

// The uses of every host folder but the web's, which builds on its own; a folder without
// its library qvmod_host_FOLDER is left out, and so fails every include of another.
HostUses HostUsesOf(const fs::path& host) {
  static const std::regex library(R"(add_library\s*\(\s*qvmod_host_(\w+)\b)");
  static const std::regex links(R"(target_link_libraries\s*\(\s*qvmod_host_(\w+)\b([^)]*)\))");
  static const std::regex used(R"(\bqvmod_(host_(\w+)|program|platform)\b)");
  HostUses uses;
  for (const auto& entry : fs::directory_iterator(host)) {
    const std::string folder = entry.path().filename().string();
    const fs::path lists = entry.path() / "CMakeLists.txt";
    if (folder == "web" || !fs::is_regular_file(lists)) continue;
    std::ifstream in(lists);
    std::string text;
    for (std::string line; std::getline(in, line);) text += line.substr(0, line.find('#')) + "\n";
    for (std::sregex_iterator m(text.begin(), text.end(), library), end; m != end; ++m)
      if ((*m)[1] == folder) uses[folder];
    for (std::sregex_iterator m(text.begin(), text.end(), links), end; m != end; ++m) {
      if ((*m)[1] != folder || !uses.count(folder)) continue;
      const std::string names = (*m)[2];
      for (std::sregex_iterator u(names.begin(), names.end(), used); u != end; ++u)
        uses[folder].insert((*u)[2].matched ? (*u)[2].str() : (*u)[1].str());
    }
  }
  return uses;
}

// The folder below src/host/ of a path below src/, or "" when it is not the host's.
std::string HostFolder(const std::string& path) {
  if (!StartsWith(path, "host/")) return "";
  const size_t slash = path.find('/', 5);
  return slash == std::string::npos ? "" : path.substr(5, slash - 5);
}

// What a file of src/ may include, by where it is: a host folder's files their own folder
// and what it uses; the web page anything of the host but the two Linux front ends.
bool MayInclude(const std::string& file, const std::string& header, const HostUses& uses) {
  if (StartsWith(file, "platform/")) return StartsWith(header, "platform/");
  if (InAny(file, kProgram)) return StartsWith(header, "platform/") || InAny(header, kProgram);
  const std::string folder = HostFolder(file);
  if (folder == "web")
    return !StartsWith(header, "host/terminal/") && !StartsWith(header, "host/sdl/");
  const auto it = uses.find(folder);
  if (it == uses.end()) return false;
  const std::string layer = StartsWith(header, "platform/") ? "platform"
                            : InAny(header, kProgram)       ? "program"
                                                            : HostFolder(header);
  return layer == folder || it->second.count(layer) > 0;
}

TEST(Layering, EveryIncludeNamesAFileOfALayerBelowOrItsOwn) {
  const std::vector<Source> sources = Sources();
  ASSERT_GT(sources.size(), 100u);
  const HostUses uses = HostUsesOf(kSrc / "host");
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
      {"host/files/wav_writer.cpp", "host/keys/pc_keys.h", false},
      {"host/base/run_outputs.h", "host/run/pc_run.h", false},
      {"host/keys/key_script.cpp", "song/song_header.h", false},
      {"host/web/page_main.cpp", "host/run/realtime_pacer.h", true},
      {"host/web/page_main.cpp", "host/terminal/terminal_session.h", false},
      {"host/nowhere/file.cpp", "host/base/run_outputs.h", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MayInclude(c.file, c.header, uses), c.allowed) << c.file << " " << c.header;
  std::map<std::string, std::set<std::string>> included;  // by host folder
  for (const Source& s : sources) {
    for (const std::string& header : s.includes) {
      EXPECT_TRUE(fs::is_regular_file(kSrc / header) || fs::is_regular_file(kGenerated / header))
          << s.path << " includes " << header;
      EXPECT_TRUE(MayInclude(s.path, header, uses))
          << s.path << " includes " << header
          << ", which its folder's CMakeLists.txt does not link";
      const std::string folder = HostFolder(s.path);
      if (uses.count(folder)) {
        included[folder].insert(StartsWith(header, "platform/") ? "platform"
                                : InAny(header, kProgram)       ? "program"
                                                                : HostFolder(header));
      }
    }
  }
  // And links nothing it does not include.
  for (const auto& [folder, used] : uses) {
    for (const std::string& u : used)
      EXPECT_TRUE(included[folder].count(u)) << "host/" << folder << " links " << u << " unused";
  }
}

// A circle of uses among the host's folders, as "a -> b -> a"; "" when there is none.
std::string CircleOf(const HostUses& uses) {
  // Depth-first: a folder met again while it is being walked closes a circle.
  std::map<std::string, int> state;  // 1 walking, 2 done
  std::vector<std::string> path;
  std::function<std::string(const std::string&)> walk = [&](const std::string& folder) {
    state[folder] = 1;
    path.push_back(folder);
    for (const std::string& u : uses.at(folder)) {
      if (!uses.count(u)) continue;  // the program or the platform
      std::string circle;
      if (state[u] == 1) {
        for (auto at = std::find(path.begin(), path.end(), u); at != path.end(); ++at)
          circle += *at + " -> ";
        circle += u;
      } else if (state[u] == 0) {
        circle = walk(u);
      }
      if (!circle.empty()) return circle;
    }
    path.pop_back();
    state[folder] = 2;
    return std::string();
  };
  for (const auto& entry : uses) {
    if (state[entry.first] != 0) continue;
    const std::string circle = walk(entry.first);
    if (!circle.empty()) return circle;
  }
  return "";
}

// The host's folders form a graph without a circle, base at the bottom and app on top.
TEST(Layering, TheHostsFoldersUseEachOtherWithoutACircle) {
  struct Case {
    HostUses uses;
    const char* circle;
  } cases[] = {
      {{{"a", {"b"}}, {"b", {"c", "platform"}}, {"c", {}}}, ""},
      {{{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {}}}, ""},
      {{{"a", {"b"}}, {"b", {"a"}}}, "a -> b -> a"},
      {{{"a", {"b"}}, {"b", {"c"}}, {"c", {"b"}}}, "b -> c -> b"},
      {{{"a", {"a"}}}, "a -> a"},
  };
  for (const Case& c : cases) EXPECT_EQ(CircleOf(c.uses), c.circle) << c.circle;

  const HostUses uses = HostUsesOf(kSrc / "host");
  for (const char* folder : {"app", "base", "run", "screen", "terminal", "sdl"})
    EXPECT_TRUE(uses.count(folder)) << "host/" << folder << " has no library of its own";
  EXPECT_EQ(CircleOf(uses), "");
  for (const auto& [folder, used] : uses) {
    EXPECT_FALSE(used.count("app")) << "host/" << folder << " uses the top, host/app";
    if (folder != "base") continue;
    for (const std::string& u : used) EXPECT_FALSE(uses.count(u)) << "host/base uses host/" << u;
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
