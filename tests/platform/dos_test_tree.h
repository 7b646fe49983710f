// A host folder tree for the DOS tests: drive C: is its root, and the PC boots inside it.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/core/machine.h"
#include "support/test_files.h"

namespace dostest {

namespace fs = std::filesystem;

// Opens every folder and file below dir to its owner again, so that it can be removed.
inline void Unlock(const fs::path& dir) {
  std::error_code ec;
  ::chmod(dir.c_str(), 0755);
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    ::chmod(it->path().c_str(), 0755);
  }
}

// A fresh folder of mode 0755 in the system's temporary folder, which any user can reach;
// it goes, with all in it, when the test is done.
struct OpenFolder {
  std::string path;
  explicit OpenFolder(const std::string& name) {
    std::string pattern = (fs::temp_directory_path() / ("qvmod-" + name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("no temporary folder: " + pattern);
    ::chmod(pattern.c_str(), 0755);
    path = pattern;
  }
  ~OpenFolder() {
    Unlock(path);
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
};

// A fresh, empty folder under the build tree.
inline std::string FreshRoot(const std::string& name) {
  fs::path dir = testsupport::TestFilesDir() / ("dos_" + name);
  if (fs::exists(dir)) Unlock(dir);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

// A file of size bytes (byte i is i mod 251) under root; folders on the way are made.
inline std::string MakeFile(const std::string& root, const std::string& rel, size_t size = 0) {
  fs::path p = fs::path(root) / rel;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  for (size_t i = 0; i < size; ++i) out.put(char(i % 251));
  return p.string();
}

inline std::string MakeDir(const std::string& root, const std::string& rel) {
  fs::path p = fs::path(root) / rel;
  fs::create_directories(p);
  return p.string();
}

// Settings with C: at root, the start directory root/cwd and Q: at root/PROG.
inline pc::MachineSettings Settings(const std::string& root, const std::string& cwd = "") {
  pc::MachineSettings s;
  s.host_root = root;
  s.host_cwd = (fs::path(root) / cwd).string();
  s.program_dir = MakeDir(root, "PROG");
  return s;
}

}  // namespace dostest
