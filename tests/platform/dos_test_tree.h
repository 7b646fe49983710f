// A host folder tree for the DOS tests: drive C: is its root, and the PC boots inside it.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/machine.h"
#include "support/test_files.h"

namespace dostest {

namespace fs = std::filesystem;

// A fresh, empty folder under the build tree.
inline std::string FreshRoot(const std::string& name) {
  fs::path dir = testsupport::TestFilesDir() / ("dos_" + name);
  if (fs::exists(dir)) {
    for (auto& e : fs::recursive_directory_iterator(dir)) ::chmod(e.path().c_str(), 0755);
  }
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
