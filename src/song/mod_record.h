// The loaded song: its record, the sample descriptions, the patterns and the note cells.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/memory.h"
#include "platform/rtl/pstring.h"
#include "ultrasound/gus_heap.h"

struct __attribute__((packed)) InstrRecord {
  GUSBlock Block;     // where the sample's data sits in card memory
  uint16_t InstrLen;  // words
  uint8_t OrigFTune;
  uint8_t Volume;
  uint16_t RepeatOfs;  // words
  uint16_t RepeatLen;  // words
  pc::PString<22> InstrName;
};
static_assert(sizeof(InstrRecord) == 44);
static_assert(offsetof(InstrRecord, InstrLen) == 13);
static_assert(offsetof(InstrRecord, Volume) == 16);
static_assert(offsetof(InstrRecord, RepeatLen) == 19);
static_assert(offsetof(InstrRecord, InstrName) == 21);

struct __attribute__((packed)) PatternCell {
  uint8_t Sample;   // 1..31; 0 = none
  uint16_t Period;  // 0 = none
  uint8_t Effect;
  uint8_t EffectParam;
  uint8_t NoteIndex;  // 0 none, 1..60 C-0..B-4, 61 above the table
};
static_assert(sizeof(PatternCell) == 6);
static_assert(offsetof(PatternCell, Effect) == 3);
static_assert(offsetof(PatternCell, NoteIndex) == 5);

constexpr uint16_t PatternRows = 64;
constexpr uint16_t RowBytes = 48;  // 8 cells, whatever the channel count
constexpr uint16_t PatternBytes = PatternRows * RowBytes;

struct __attribute__((packed)) ModRecord {
  InstrRecord Instruments[31];  // sample n is element n - 1
  pc::FarPtr Patterns[128];     // null = no pattern
  uint8_t Orders[128];
  uint8_t SongLength;
  uint8_t EndJumpPos;
  char TagField[5];
  uint8_t Channels;
  uint8_t NumPats;
  uint8_t Reserved;
  pc::PString<255> ModName;
};
static_assert(sizeof(ModRecord) == 2270);
static_assert(offsetof(ModRecord, Patterns) == 1364);
static_assert(offsetof(ModRecord, Orders) == 1876);
static_assert(offsetof(ModRecord, SongLength) == 2004);
static_assert(offsetof(ModRecord, TagField) == 2006);
static_assert(offsetof(ModRecord, Channels) == 2011);
static_assert(offsetof(ModRecord, NumPats) == 2012);
static_assert(offsetof(ModRecord, ModName) == 2014);

extern pc::FarPtr CurrentMod;  // null when no song is loaded
extern uint8_t ChannelCount;   // the player's copy of Channels

inline ModRecord& Mod() { return pc::At<ModRecord>(CurrentMod); }

// A pattern's 64 rows of 8 cells, or null for a pattern that is not loaded.
inline const PatternCell* PatternCells(uint16_t Pattern) {
  if (Pattern >= 128) return nullptr;
  const pc::FarPtr P = Mod().Patterns[Pattern];
  return P.IsNull() ? nullptr : &pc::At<PatternCell>(P);
}

// The cell of (pattern, row, channel); a pattern that is not loaded reads as empty rows,
// for every reader alike.
inline PatternCell GetCell(uint16_t Pattern, uint16_t Row, uint8_t Channel) {
  PatternCell Cell{};
  if (Pattern >= 128 || Row >= PatternRows) return Cell;
  const pc::FarPtr P = Mod().Patterns[Pattern];
  if (P.IsNull()) return Cell;
  return pc::At<PatternCell>(P + uint32_t(Row * RowBytes + Channel * sizeof(PatternCell)));
}

void CreateMod(pc::FarPtr& P);
void DisposeMod(pc::FarPtr& P);
