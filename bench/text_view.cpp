// One pass of the text view over a 4-channel song, as the play loop makes it between
// interrupts: the window's rows move on every 150th pass, as at speed 6.
#include <benchmark/benchmark.h>

#include <cstring>

#include "main/banner.h"
#include "main/play_module.h"
#include "main/text_view.h"
#include "platform/core/machine.h"
#include "platform/rtl/heap.h"
#include "player/player_state.h"
#include "song/mod_record.h"

namespace {

void LoadSong() {
  CurrentMod = pc::kNull;
  CreateMod(CurrentMod);
  ModRecord& M = Mod();
  M.ModName = "Benchmark Song";
  M.Channels = 4;
  M.SongLength = 1;
  M.NumPats = 1;
  M.Patterns[0] = pc::GetMem(PatternBytes);
  for (uint16_t R = 0; R < PatternRows; ++R) {
    for (uint8_t C = 0; C < 8; ++C) {
      PatternCell& Cell = pc::At<PatternCell>(M.Patterns[0] + uint32_t(R * RowBytes + C * 6));
      Cell =
          PatternCell{uint8_t(1 + (R + C) % 31), 428, uint8_t(C), uint8_t(R), uint8_t(1 + R % 60)};
    }
  }
  for (int I = 0; I < 31; ++I) M.Instruments[I].InstrName = "A sample name";
  for (auto& Channel : ChannelState) {
    Channel.On.Set(1);
    Channel.Level.Set(100);
  }
}

void TextViewPass(benchmark::State& state) {
  pc::Boot(pc::MachineSettings{});
  BannerStart();
  TextViewStart();
  PlayModuleStart();
  LoadSong();
  CurPattern.Set(0);
  Row.Set(0);
  DrawTextScreen();
  int Pass = 0;
  for (auto _ : state) {
    if (++Pass % 150 == 0) Row.Set(uint16_t((Row + 1) % 64));
    ChannelState[Pass & 3].Level.Set(uint8_t(Pass & 127));
    UpdateTextView();
  }
}

BENCHMARK(TextViewPass)->Unit(benchmark::kNanosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
