// Any bytes as the resource library QVMOD.QVL: the whole program reads its pictures and
// palettes at start-up, then plays a small song in the scope view (from 1 s) and the
// spectrum view (from 1.8 s), which draw them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/run/headless_run.h"
#include "scratch_files.h"
#include "seed_songs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::vector<uint8_t> song = fuzzseeds::LoopingSong(4).Bytes();
  fuzzfiles::WriteScratchFile("SONG.MOD", song.data(), song.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzfiles::WriteScratchFile("program/QVMOD.QVL", data, size);
  host::RunContext context;
  context.program_dir = (fuzzfiles::ScratchDir() / "program").string();
  context.host_cwd = fuzzfiles::ScratchDir().string();
  host::HeadlessRun({"--time-limit", "2.5", "--keys", "1:Enter 1.8:Enter", "SONG.MOD"}, context);
  return 0;
}
