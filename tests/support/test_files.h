// A folder for the files one test process makes; ctest runs tests in parallel processes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

inline std::filesystem::path TestFilesDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::path(QVMOD_BUILD_DIR) / "test-files" / std::to_string(::getpid());
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

}  // namespace testsupport
