// The checks an output file passes before a run writes it: it is not one of the run's
// inputs, and an existing file is of the output's own kind.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A kind of file an output writes, known by the bytes at two places of its start.
struct FileKind {
  const char* name;
  size_t offset;
  std::string_view magic;
  size_t offset2 = 0;
  std::string_view magic2 = {};
};

inline constexpr FileKind kWavFile{"WAV", 0, "RIFF", 8, "WAVE"};
inline constexpr FileKind kDumpFile{"dump", 0, "qvmod text screen "};
inline constexpr FileKind kPngFile{"PNG", 0, "\x89PNG\r\n\x1a\n"};
inline constexpr FileKind kFlacFile{"FLAC", 0, "fLaC"};
inline constexpr FileKind kMatroskaFile{"Matroska or WebM", 0, "\x1a\x45\xdf\xa3"};
inline constexpr FileKind kMp4File{"MP4", 4, "ftyp"};
inline constexpr FileKind kKeyScriptFile{"key script", 0, "# qvmod key script"};

// Empty when option may write path; otherwise a one-line reason that names the file.
// inputs are the files named on the command line to be read.
std::string RefuseOutput(const char* option, const std::string& path,
                         std::initializer_list<FileKind> kinds,
                         const std::vector<std::string>& inputs);

}  // namespace host
