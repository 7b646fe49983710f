// Whole runs of qvmod for tests: headless, with the build's QVMOD.QVL as the program's
// folder, and the text screen of a run or of a --shot dump read back by row and column.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/run/headless_run.h"
#include "host/screen/cp437.h"
#include "main/program.h"
#include "platform/core/clock.h"
#include "support/test_files.h"

namespace qvrun {

namespace fs = std::filesystem;

// An empty folder of this test process.
inline fs::path FreshFolder(const std::string& name) {
  fs::path dir = testsupport::TestFilesDir() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Runs just before the program, with the PC booted: the place to schedule probes.
inline std::function<void()> g_before_program;

inline void ProbedProgram() {
  if (g_before_program) g_before_program();
  QvmodProgram();
}

struct Run {
  std::vector<std::string> words;  // the command line after "qvmod"
  fs::path cwd;                    // the start directory; empty: the build folder
  std::vector<std::pair<std::string, std::string>> environment;
  std::function<void()> before;  // probes to schedule; the program is qvmod's own

  // A run that names no limit of its own stops after ten minutes of virtual time, so that
  // a program that hangs fails at once.
  std::vector<std::string> WithTimeLimit() const {
    for (const std::string& w : words) {
      if (w == "--") break;
      if (w.rfind("--time-limit", 0) == 0) return words;
    }
    std::vector<std::string> limited = {"--time-limit", "600"};
    limited.insert(limited.end(), words.begin(), words.end());
    return limited;
  }

  host::RunResult Go() const {
    host::RunContext context;
    context.program_dir = QVMOD_BUILD_DIR;
    context.host_cwd = cwd.empty() ? std::string(QVMOD_BUILD_DIR) : cwd.string();
    context.environment = environment;
    g_before_program = before;
    context.program = ProbedProgram;
    host::RunResult r = host::HeadlessRun(WithTimeLimit(), context);
    g_before_program = nullptr;
    return r;
  }
};

// Calls probe every period from first to last (seconds of virtual time). Events left
// queued by a run that ended earlier are dropped by the next Boot.
inline void Every(double first, double last, double period, std::function<void()> probe) {
  struct Step {
    static void At(pc::Time at, pc::Time end, pc::Time step, const std::function<void()>& fn) {
      pc::ScheduleAt(at, [=] {
        fn();
        if (at + step <= end) At(at + step, end, step, fn);
      });
    }
  };
  Step::At(pc::Seconds(first), pc::Seconds(last), pc::Seconds(period), probe);
}

inline std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    uint8_t b = uint8_t(s[i]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra ? b & (0x3F >> extra) : b;
    for (int k = 1; k <= extra && i + size_t(k) < s.size(); ++k)
      c = c << 6 | (uint8_t(s[i + size_t(k)]) & 0x3F);
    out += c;
    i += size_t(extra) + 1;
  }
  return out;
}

inline std::string EncodeUtf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// An 80 x 25 text screen; rows and columns counted from 1, as the screens are described.
struct Screen {
  double at = -1;                    // seconds, for a dump
  std::vector<std::u32string> text;  // 25 rows of 80 characters
  std::vector<std::vector<uint8_t>> attr;

  bool Valid() const { return text.size() == 25; }
  // n characters from (row, col) as UTF-8.
  std::string Text(int row, int col, int n = 80) const {
    return EncodeUtf8(text.at(size_t(row - 1)).substr(size_t(col - 1), size_t(n)));
  }
  // The row without its trailing blanks.
  std::string Row(int row) const {
    std::string s = Text(row, 1);
    return s.erase(s.find_last_not_of(' ') + 1);
  }
  uint8_t Attr(int row, int col) const { return attr.at(size_t(row - 1)).at(size_t(col - 1)); }
};

// A screen from memory cells: character in the low byte, attribute high.
inline Screen FromCells(const std::vector<uint16_t>& cells) {
  Screen s;
  if (cells.size() != 80 * 25) return s;
  for (int r = 0; r < 25; ++r) {
    std::string row;
    std::vector<uint8_t> attrs;
    for (int c = 0; c < 80; ++c) {
      host::AppendCp437(row, uint8_t(cells[size_t(r * 80 + c)]));
      attrs.push_back(uint8_t(cells[size_t(r * 80 + c)] >> 8));
    }
    s.text.push_back(DecodeUtf8(row));
    s.attr.push_back(attrs);
  }
  return s;
}

// The text screen now, from the PC's memory at B800:0000.
inline Screen TextScreenNow() {
  std::vector<uint16_t> cells(80 * 25);
  for (size_t i = 0; i < cells.size(); ++i)
    cells[i] = pc::PeekW(pc::FarPtr{uint16_t(i * 2), pc::kTextSeg});
  Screen s = FromCells(cells);
  s.at = pc::ToSeconds(pc::Now());
  return s;
}

// A --dump or text --shot file; not Valid() when it is missing or not a text dump.
inline Screen ReadDump(const fs::path& path) {
  Screen s;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line.rfind("qvmod text screen 80 x 25 at ", 0) != 0) return s;
  s.at = std::stod(line.substr(29));
  std::string text, hex;
  while (std::getline(in, text) && std::getline(in, hex) && hex.size() == 160) {
    s.text.push_back(DecodeUtf8(text));
    std::vector<uint8_t> attrs;
    for (size_t i = 0; i < 160; i += 2)
      attrs.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    s.attr.push_back(attrs);
  }
  if (s.text.size() != 25) s.text.clear();
  return s;
}

}  // namespace qvrun
