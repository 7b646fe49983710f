// Aliasing a folder of 100 000 long names that share their first six characters, so that
// every one of them needs a numbered tail.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/dos/dos_names.h"

namespace {

void AliasABigFolderOfLongNames(benchmark::State& state) {
  std::vector<std::string> names;
  for (int i = 0; i < 100000; ++i) names.push_back("longna me " + std::to_string(i) + ".mod");
  for (auto _ : state) {
    std::vector<std::string> dos = pc::dosname::Assign(names);
    benchmark::DoNotOptimize(dos.data());
  }
}

BENCHMARK(AliasABigFolderOfLongNames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
