// Real songs from Debian's game packages, whole-program runs of qvmod and what their final
// screen says: shared by the real-song and the bad-file tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/run/headless_run.h"
#include "support/test_files.h"

namespace realsongs {

namespace fs = std::filesystem;

// The packages' game data (usr/share/games), fetched once per build folder; nothing when
// they cannot be had.
inline std::optional<fs::path> GamesDir() {
  static const std::optional<fs::path> dir = []() -> std::optional<fs::path> {
    const fs::path into = fs::path(QVMOD_BUILD_DIR) / "real-songs";
    const std::string command = "bash '" QVMOD_SOURCE_DIR "/tests/real_songs/fetch.sh' '" +
                                into.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return into / "unpacked" / "usr" / "share" / "games";
  }();
  return dir;
}

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// One entry of a DKS data file (triplane's fokker.dks): a 20-byte header, then 23-byte
// entries of a 7-byte zero-padded name, the data offset, 4 bytes, the size and 4 bytes;
// an entry with an empty name ends the list.
inline std::optional<std::vector<uint8_t>> DksEntry(const std::vector<uint8_t>& dks,
                                                    const std::string& name) {
  static const char kSignature[] = "DKS Datafile\n\x1a\n";  // with its zero: 16 bytes
  if (dks.size() < 20 || std::memcmp(dks.data(), kSignature, 16) != 0) return std::nullopt;
  for (size_t at = 0x14; at + 23 <= dks.size(); at += 23) {
    const std::string entry(reinterpret_cast<const char*>(&dks[at]),
                            strnlen(reinterpret_cast<const char*>(&dks[at]), 7));
    if (entry.empty()) break;
    if (entry != name) continue;
    const uint32_t offset = Le32(dks, at + 7), size = Le32(dks, at + 15);
    if (uint64_t(offset) + size > dks.size()) return std::nullopt;
    return std::vector<uint8_t>(dks.begin() + offset, dks.begin() + offset + size);
  }
  return std::nullopt;
}

// Runs qvmod headless with its library, in this test process's own folder.
inline host::RunResult RunQvmod(const std::vector<std::string>& words) {
  host::RunContext context;
  context.program_dir = QVMOD_BUILD_DIR;
  context.host_cwd = testsupport::TestFilesDir().string();
  return host::HeadlessRun(words, context);
}

// The fatal report's unit, number and message lines, as the final screen shows them; its
// first line may begin on the row of "Loading MOD..." and wrap.
struct Report {
  bool found = false;
  std::string unit;
  std::string number;  // "Error #..."
  std::string message;
};

inline Report FindReport(const host::RunResult& r) {
  Report report;
  std::string screen;
  for (size_t i = 0; i < r.cells.size(); ++i) screen += char(r.cells[i] & 0xFF);
  static const std::string kFirst = "The following error occured in unit ";
  const size_t at = screen.find(kFirst);
  if (at == std::string::npos) return report;
  const size_t unit_at = at + kFirst.size();
  const size_t dot = screen.find('.', unit_at);
  if (dot == std::string::npos) return report;
  report.unit = screen.substr(unit_at, dot - unit_at);
  auto row_text = [&](size_t row) {
    if (row >= 25) return std::string();
    std::string text = screen.substr(row * 80, 80);
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  report.found = true;
  for (size_t row = dot / 80 + 1; row < 25; ++row) {
    if (row_text(row).rfind("Error #", 0) != 0) continue;
    report.number = row_text(row);
    report.message = row_text(row + 1);
    break;
  }
  return report;
}

// The samples of a 16-bit WAV file's data chunk (none when it has none).
inline std::vector<int16_t> WavSamples(const fs::path& path) {
  const std::vector<uint8_t> b = ReadBytes(path);
  std::vector<int16_t> samples;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = Le32(b, at + 4);
    if (std::memcmp(&b[at], "data", 4) == 0) {
      for (size_t i = at + 8; i + 1 < b.size() && i + 1 < at + 8 + size; i += 2)
        samples.push_back(int16_t(uint16_t(b[i] | b[i + 1] << 8)));
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

// The largest magnitude of a 16-bit WAV file's samples (0 when it has no data chunk).
inline int WavPeak(const fs::path& path) {
  int peak = 0;
  for (const int v : WavSamples(path)) peak = std::max(peak, v < 0 ? -v : v);
  return peak;
}

}  // namespace realsongs
