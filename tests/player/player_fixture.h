// A booted PC with the card reset and the player prepared, and songs placed straight into
// memory and card memory as the loader leaves them.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/devices/gf1/gf1.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "player/player_state.h"
#include "player/player_timer.h"
#include "player/sequencer.h"
#include "song/mod_record.h"
#include "support/mod_writer.h"
#include "ultrasound/gf1_registers.h"
#include "ultrasound/gus_heap.h"

namespace playertest {

// Builds the current song from m without the MOD loader: header fields, order list, unpacked cells
// in pattern memory, and sample bytes poked into card memory. A pattern is 64 rows of 48 bytes, 8
// cells of 6, whatever the channel count, so row 2, channel 3 lies at 2 * 48 + 3 * 6 = 114.
// Dispose of the previous song before placing another.
inline void PlaceSong(const testmod::Mod& m) {
  CreateMod(CurrentMod);
  ModRecord& M = Mod();
  M.Channels = uint8_t(m.channels);
  ChannelCount = M.Channels;
  M.SongLength = m.song_length;
  M.EndJumpPos = m.restart;
  for (int i = 0; i < 128; ++i) M.Orders[i] = m.orders[i];
  M.NumPats = uint8_t(m.patterns.size());
  for (size_t k = 0; k < m.patterns.size(); ++k) {
    M.Patterns[k] = pc::GetMem(PatternBytes);
    for (int r = 0; r < 64; ++r) {
      for (int c = 0; c < 8; ++c) {
        PatternCell cell{};
        if (c < m.channels) {
          const testmod::Cell& t = m.patterns[k][size_t(r * m.channels + c)];
          cell = PatternCell{t.sample, t.period, t.effect, t.param, 0};
        } else {
          cell = PatternCell{1, 428, 0x0F, 0x01, 0};  // never read in a narrower song
        }
        pc::At<PatternCell>(M.Patterns[k] + uint32_t(r * 48 + c * 6)) = cell;
      }
    }
  }
  for (int s = 0; s < 31; ++s) {
    const testmod::Sample& t = m.samples[s];
    InstrRecord& I = M.Instruments[s];
    I.InstrLen = t.length;
    I.Volume = t.volume;
    I.RepeatOfs = t.repeat_ofs;
    I.RepeatLen = t.repeat_len;
    if (t.length > 1) {
      const auto bytes = m.SampleBytes(s);
      // The first two bytes of the sample stay out of card memory: 100 words are 200 bytes, of
      // which 198 are poked, at offsets 0 to 197.
      const uint32_t n = uint32_t(bytes.size()) - 2;
      GUS_Alloc(I.Block, int32_t(n));
      for (uint32_t i = 0; i < n; ++i) GUS_PokeDRAM(I.Block.Address + i, bytes[i + 2]);
    }
  }
}

// Patterns of empty rows in order 0..n-1, and sample 1 of 100 words at volume 40.
inline testmod::Mod SimpleSong(int positions, int channels = 4) {
  testmod::Mod m;
  m.channels = channels;
  m.song_length = uint8_t(positions);
  for (int p = 0; p < positions; ++p) {
    m.AddPattern();
    m.orders[p] = uint8_t(p);
  }
  m.samples[0].length = 100;
  m.samples[0].volume = 40;
  return m;
}

// Boots a fresh machine for each test. The timer interrupt stays unhooked until a test calls
// InitPlayer, so up to then rows advance only through ProcessRow.
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Boot(pc::MachineSettings{});
    GusRegistersStart();
    GusHeapStart();
    PlayerStart();
    GUS_SetPorts(0x220);
    GUS_Reset();
    GUS_HeapInit(1024);
    GUS_SetActiveVoices(ActiveVoices);
    BuildFreqTable();
    MasterVolume.Set(100);
    // A test that hangs fails at once, in virtual time.
    pc::ScheduleAt(pc::Now() + pc::Seconds(600), [] {
      ADD_FAILURE() << "still running after ten minutes of virtual time";
      pc::Halt(255);
    });
  }
  void TearDown() override {
    // Play stops before the song is released, so a hooked timer handler has no reason to step
    // through freed patterns.
    Playing.Set(0);
    DisposeMod(CurrentMod);
  }
  const pc::Gf1Voice& Voice(unsigned v) { return pc::TheGf1()->Voice(v); }
  // Voice addresses carry 9 fraction bits; the shift leaves the byte address in card memory.
  uint32_t Addr(uint32_t fixed) { return fixed >> 9; }
};

}  // namespace playertest
