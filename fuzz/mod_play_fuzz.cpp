// Any bytes as a song: the whole program loads it and plays it in the text view, headless,
// as a user's file would meet it: start-up and loading the demo song take half a second,
// then 1.5 s of play.
#include <cstddef>
#include <cstdint>

#include "host/run/headless_run.h"
#include "scratch_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzfiles::WriteScratchFile("FUZZ.MOD", data, size);
  host::RunContext context;
  context.program_dir = QVMOD_BUILD_DIR;
  context.host_cwd = fuzzfiles::ScratchDir().string();
  host::HeadlessRun({"--time-limit", "2", "FUZZ.MOD"}, context);
  return 0;
}
