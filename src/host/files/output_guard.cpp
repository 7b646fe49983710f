#include "host/files/output_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace host {

namespace {

// Device and inode are compared, so a link or another spelling of the path still matches. An input
// that cannot be examined matches nothing.
bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b {};
  return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The size is tested first because compare throws when offset lies past the end.
bool Begins(const std::string& head, size_t offset, std::string_view magic) {
  return head.size() >= offset + magic.size() && head.compare(offset, magic.size(), magic) == 0;
}

// Both marks must fit: a RIFF file without WAVE at byte 8 is no WAV.
bool IsOfKind(const std::string& head, const FileKind& kind) {
  return Begins(head, kind.offset, kind.magic) && Begins(head, kind.offset2, kind.magic2);
}

// A word that names a song: the value was perhaps meant to be the song, not the output.
bool LooksLikeTheSong(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext == ".mod";
}

// The error that creating or opening path to write would meet, or 0; st is path's, when
// it exists.
int Uncreatable(const std::string& path, struct stat& st) {
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
  }
  st = {};
  if (errno != ENOENT) return errno;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  const std::string where = folder.empty() ? "." : folder.string();
  return ::access(where.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace

std::string RefuseOutput(const char* option, const std::string& path,
                         std::initializer_list<FileKind> kinds,
                         const std::vector<std::string>& inputs) {
  struct stat st {};
  // A file that cannot be made is told before the run, not after it: some outputs are
  // written only at its end.
  if (int why = Uncreatable(path, st)) {
    return std::string(option) + ": cannot create '" + path + "': " + std::strerror(why);
  }
  // Only what exists can be lost; pipes and devices hold nothing to lose.
  if (!S_ISREG(st.st_mode)) return {};
  std::string why;
  for (const std::string& input : inputs) {
    if (SameFile(st, input)) why = "it is named on the command line as input";
  }
  if (why.empty() && st.st_size > 0) {
    std::ifstream file(path, std::ios::binary);
    std::string head(64, '\0');
    file.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(file.gcount()));
    bool known = false;
    for (const FileKind& kind : kinds) known |= IsOfKind(head, kind);
    if (!known) {
      why = "it is not a ";
      for (const FileKind& kind : kinds)
        why += std::string(&kind == kinds.begin() ? "" : " or ") + kind.name;
      why += " file";
    }
  }
  if (why.empty()) return {};
  std::string reason = std::string(option) + ": will not write over '" + path + "': " + why;
  if (LooksLikeTheSong(path)) {
    reason +=
        " (it looks like the song: " + std::string(option) + " takes the next word as its file)";
  }
  return reason;
}

}  // namespace host
