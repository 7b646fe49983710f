// A folder for the files one test process makes; ctest runs tests in parallel processes.
// The folder goes when the process ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

struct ScratchFolder {
  std::filesystem::path path =
      std::filesystem::path(QVMOD_BUILD_DIR) / "test-files" / std::to_string(::getpid());
  ScratchFolder() { std::filesystem::create_directories(path); }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

inline std::filesystem::path TestFilesDir() {
  static const ScratchFolder folder;
  return folder.path;
}

}  // namespace testsupport
