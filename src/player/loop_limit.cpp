#include "player/loop_limit.h"

#include <cstring>

uint16_t LoopLimit = 0;
pc::Volatile<uint8_t> ForgetEntered;

namespace {

constexpr uint16_t Positions = 128;
constexpr uint16_t NoLoopPoint = 0xFFFF;

uint64_t EnteredRows[Positions];  // per position, bit r: entered at row r
uint16_t LoopPos = NoLoopPoint;
uint16_t LoopRow = 0;
uint32_t LoopEntries = 0;  // times the loop point was entered

}  // namespace

void LoopLimitStart() {
  ForgetEntered.Set(0);
  StartEntered(0, 0);
}

void StartEntered(uint16_t Position, uint16_t EntryRow) {
  std::memset(EnteredRows, 0, sizeof EnteredRows);
  LoopPos = NoLoopPoint;
  LoopEntries = 0;
  LoopLimitReached(Position, EntryRow);
}

bool LoopLimitReached(uint16_t Position, uint16_t EntryRow) {
  // Play keeps both within the song's 128 positions and 64 rows; the record must too.
  if (Position >= Positions || EntryRow >= 64) return false;
  if (LoopPos == NoLoopPoint) {
    const uint64_t Bit = uint64_t(1) << EntryRow;
    if ((EnteredRows[Position] & Bit) == 0) {
      EnteredRows[Position] |= Bit;
      return false;
    }
    LoopPos = Position;
    LoopRow = EntryRow;
    LoopEntries = 1;
  }
  if (Position != LoopPos || EntryRow != LoopRow) return false;
  const uint32_t ThisEntry = LoopEntries + 1;
  if (ThisEntry == uint32_t(LoopLimit) + 1) return true;
  LoopEntries = ThisEntry;
  return false;
}
