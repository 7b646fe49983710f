// A headless run from power-on to the program's refusal of a PC without the card.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "host/run/headless_run.h"

namespace {

void HeadlessStartUpToRefusal(benchmark::State& state) {
  host::RunContext context;
  context.program_dir = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  for (auto _ : state) {
    host::RunResult result = host::HeadlessRun({"--headless", "--no-gus"}, context);
    benchmark::DoNotOptimize(result.exit_code);
  }
}

BENCHMARK(HeadlessStartUpToRefusal)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
