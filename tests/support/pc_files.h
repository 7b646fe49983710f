// A PC booted with a fresh host folder as the program's drive Q:, and the text screen.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "support/test_files.h"

namespace testpc {

// Boots the PC with an empty folder under the build tree as drive Q:.
inline std::string BootWithProgramDir(const std::string& name) {
  std::filesystem::path dir = testsupport::TestFilesDir() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  pc::MachineSettings s;
  s.program_dir = dir.string();
  pc::Boot(s);
  return dir.string();
}

// The characters of the colour text screen, rows joined by newlines.
inline std::string TextScreen() {
  std::string out;
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      out += char(pc::PeekB(pc::FarPtr{uint16_t((row * 80 + col) * 2), pc::kTextSeg}));
    }
    out += '\n';
  }
  return out;
}

}  // namespace testpc
