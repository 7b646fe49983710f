// A scratch folder for one fuzzing process, removed when it exits, and files written into
// it for the code under test to open.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzfiles {

namespace fs = std::filesystem;

inline const fs::path& ScratchDir() {
  struct Dir {
    fs::path path;
    Dir() {
      std::string pattern = (fs::temp_directory_path() / "qvmod-fuzz-XXXXXX").string();
      path = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~Dir() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  };
  static const Dir dir;
  return dir.path;
}

inline fs::path WriteScratchFile(const fs::path& name, const uint8_t* data, size_t size) {
  fs::path path = ScratchDir() / name;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return path;
}

}  // namespace fuzzfiles
