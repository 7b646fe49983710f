// Any bytes as the window's console font, plain or gzip.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/screen/console_font.h"
#include "scratch_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzzfiles::WriteScratchFile("font.psf", data, size).string();
  host::Font font;
  std::string error;
  host::LoadFont(path, font, error);
  return 0;
}
