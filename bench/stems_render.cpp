// A headless render of the demo song to a WAV file, with and without a file per channel.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/run/headless_run.h"

namespace {

namespace fs = std::filesystem;

// state.range(0): with --stems.
void HeadlessRenderOfTheDemo(benchmark::State& state) {
  // The second parent_path() climbs from the binary's own folder to the build root, where DEMO.MOD
  // lies.
  const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
  // The process id keeps two benchmark processes from writing into, or removing, each other's
  // folder.
  const fs::path out =
      fs::temp_directory_path() / ("qvmod-bench-stems-" + std::to_string(getpid()));
  fs::create_directories(out);
  host::RunContext context;
  context.program_dir = build.string();
  std::vector<std::string> words = {
      "--headless", "--time-limit", "60",    "--loops",
      "0",          "--quiet-end",  "--wav", (out / "mix.wav").string()};
  if (state.range(0)) words.insert(words.end(), {"--stems", (out / "channel%c.wav").string()});
  words.push_back((build / "DEMO.MOD").string());
  for (auto _ : state) {
    host::RunResult result = host::HeadlessRun(words, context);
    benchmark::DoNotOptimize(result.exit_code);
  }
  // Runs after the loop, so the deletion is not timed; until then each iteration writes to the
  // same file names again.
  fs::remove_all(out);
}

// Real time also counts waits for the disk and work on other threads, which the main thread's CPU
// time would leave out.
BENCHMARK(HeadlessRenderOfTheDemo)
    ->ArgName("stems")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
