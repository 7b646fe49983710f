#include "player/loop_limit.h"

#include <cstring>
#include <string>

#include "platform/dos/dos_services.h"
#include "player/effects.h"
#include "player/sequencer.h"
#include "song/mod_record.h"

uint16_t LoopLimit = 0;
pc::Volatile<uint8_t> PlayMoved;

namespace {

constexpr uint16_t Positions = 128;
constexpr uint16_t NoLoopPoint = 0xFFFF;

struct LoopPointRecord {
  uint16_t Position = NoLoopPoint;  // NoLoopPoint: the path ends, the song with it
  uint16_t Row = 0;
  uint32_t Entries = 0;  // times play entered it, the path's start included
};

LoopPointRecord SongLoop;   // of the song's own path
LoopPointRecord StrayLoop;  // of a part off that path, where keys carried play
bool OnStray = false;       // whether StrayLoop counts instead of SongLoop

uint64_t Entered[Positions];  // per position, bit r: the path entered it at row r

bool Is(const LoopPointRecord& L, uint16_t Position, uint16_t EntryRow) {
  return L.Position == Position && L.Row == EntryRow;
}

// The pending jump and break that the rows from FromRow leave at the end of Pattern, as
// the effects set them: the last channel of the first row with B or D wins.
void EndOfPattern(uint16_t Pattern, uint16_t FromRow, uint16_t& Jump, uint16_t& Break) {
  Jump = NoJump;
  Break = NoJump;
  for (uint16_t R = FromRow; R < PatternRows; ++R) {
    bool Ends = false;
    for (uint8_t c = 0; c < ChannelCount; ++c) {
      const PatternCell Cell = GetCell(Pattern, R, c);
      switch (Cell.Effect & 0x0F) {
        case PositionJumpEffect:
          Jump = Cell.EffectParam;
          Ends = true;
          break;
        case PatternBreakEffect:
          Break = BreakRow(Cell.EffectParam);
          Ends = true;
          break;
        default:
          break;
      }
    }
    if (Ends) return;
  }
}

enum class PathEnd { Repeats, Ends };

// Follows play from FromRow of Pattern at Position, entry by entry, marking each in Entered,
// until it enters a point a second time (Repeat) or the song ends.
PathEnd FollowPath(uint16_t Position, uint16_t Pattern, uint16_t FromRow, LoopPointRecord& Repeat) {
  std::memset(Entered, 0, sizeof Entered);
  uint16_t P = Position, R = FromRow;
  for (;;) {
    if (P >= Positions || R >= PatternRows) return PathEnd::Ends;  // not where play can be
    const uint64_t Bit = uint64_t(1) << R;
    if ((Entered[P] & Bit) != 0) {
      Repeat = LoopPointRecord{P, R, 0};
      return PathEnd::Repeats;
    }
    Entered[P] |= Bit;
    uint16_t Jump, Break;
    EndOfPattern(Pattern, R, Jump, Break);
    if (!NextEntry(P, Jump, Break, P, R)) return PathEnd::Ends;
    Pattern = Mod().Orders[P];
  }
}

bool PathEntered(const LoopPointRecord& L) {
  return L.Position != NoLoopPoint && (Entered[L.Position] & (uint64_t(1) << L.Row)) != 0;
}

// A path's start is its first entry.
LoopPointRecord Started(LoopPointRecord L, uint16_t Position, uint16_t FromRow) {
  L.Entries = Is(L, Position, FromRow) ? 1 : 0;
  return L;
}

}  // namespace

void LoopLimitStart() {
  LoopLimit = 0;
  PlayMoved.Set(0);
  SongLoop = LoopPointRecord{};
  StrayLoop = LoopPointRecord{};
  OnStray = false;
}

void ReadLoopLimit() {
  // A whole decimal number of passes; anything else sets no limit.
  const std::string Value = pc::GetEnvOfPrefix(LoopLimitVariable);
  uint32_t N = 0;
  for (const char C : Value) {
    if (C < '0' || C > '9') return;
    N = N * 10 + uint32_t(C - '0');
    if (N > 0xFFFF) return;
  }
  LoopLimit = uint16_t(N);
}

void FindLoopPoint() {
  LoopPointRecord Repeat;
  const PathEnd End = FollowPath(0, Mod().Orders[0], 0, Repeat);
  SongLoop = End == PathEnd::Repeats ? Started(Repeat, 0, 0) : LoopPointRecord{};
  OnStray = false;
}

void FollowMovedPlay(uint16_t Position, uint16_t Pattern, uint16_t FromRow) {
  LoopPointRecord Repeat;
  const PathEnd End = FollowPath(Position, Pattern, FromRow, Repeat);
  // Entries made by keys do not count: a path that reaches the loop point in force keeps it
  // with its count, and one that reaches the song's own goes back to that.
  if (OnStray && PathEntered(StrayLoop)) return;
  if (PathEntered(SongLoop) || End == PathEnd::Ends) {
    OnStray = false;
    return;
  }
  StrayLoop = Started(Repeat, Position, FromRow);
  OnStray = true;
}

bool LoopLimitReached(uint16_t Position, uint16_t EntryRow) {
  LoopPointRecord& L = OnStray ? StrayLoop : SongLoop;
  if (!Is(L, Position, EntryRow)) return false;
  L.Entries = L.Entries + 1;
  return L.Entries == uint32_t(LoopLimit) + 1;
}
