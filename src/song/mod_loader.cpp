/*
 * Reads a MOD file into a new song record in the PC's memory and sends its sample data to the
 * card. LoadMod checks size and tag first, then goes through the file front to back: name, sample
 * headers, order list, patterns, samples. The helpers share ModFile and read from wherever it
 * stands, so their calls must follow the file's layout. A refusal goes through RaiseError, which
 * ends the program, so the code after a check can rely on it.
 */
#include "song/mod_loader.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/rtl/files.h"
#include "platform/rtl/heap.h"
#include "player/player_state.h"
#include "song/mod_record.h"
#include "ultrasound/gf1_registers.h"
#include "ultrasound/gus_heap.h"
#include "util/errors.h"

const uint16_t PeriodTable[61] = {
    0,   1712, 1616, 1525, 1440, 1357, 1281, 1209, 1141, 1077, 1017, 961, 907, 856, 808, 762,
    720, 678,  640,  604,  570,  538,  508,  480,  453,  428,  404,  381, 360, 339, 320, 302,
    285, 269,  254,  240,  226,  214,  202,  190,  180,  170,  160,  151, 143, 135, 127, 120,
    113, 107,  101,  95,   90,   85,   80,   76,   71,   67,   64,   60,  57};

namespace {

// RaiseError halts with this as exit code; together with status 252 from ReadPattern it selects
// the busy-slot text.
constexpr uint8_t ModUnit = 252;
constexpr uint32_t HeaderBytes = 1084;
// The largest block the run-time heap gives out; longer samples go up in pieces.
constexpr uint32_t SampleBufferMax = 65532;

struct FormatTag {
  const char* Tag;
  uint8_t Channels;
};
constexpr FormatTag FormatTags[8] = {{"M.K.", 4}, {"FLT4", 4}, {"M!K!", 4}, {"4CHN", 4},
                                     {"FLT8", 8}, {"8CHN", 8}, {"OCTA", 8}, {"6CHN", 6}};

pc::FileRec ModFile;
// Last nonzero period of each channel, carried from pattern to pattern in file order and cleared
// once per load.
uint16_t PrevPeriod[8];

void SwapWord(uint16_t& W) { W = uint16_t((W & 0xFF) * 256 + (W >> 8)); }

// The record lives in the PC's memory, so the file is read straight into its fields.
pc::FarPtr FarOf(const void* P) {
  // P must point into the PC's memory, since the far address is its distance from MemoryBase; a
  // local variable would not do.
  return pc::MakeFar(uint32_t(static_cast<const uint8_t*>(P) - pc::MemoryBase()));
}

void ReadInto(const void* Field, uint16_t Count) { pc::BlockRead(ModFile, FarOf(Field), Count); }

// A big-endian word of the file into a field at Offset in the record at Base.
void ReadWord(const void* Base, size_t Offset) {
  const pc::FarPtr Field = FarOf(Base) + uint32_t(Offset);
  pc::BlockRead(ModFile, Field, 2);
  uint16_t W = pc::PeekW(Field);
  // File bytes 01 AC are first seen as AC01h; the swap gives 01ACh, which is 428.
  SwapWord(W);
  pc::PokeW(Field, W);
}

std::string_view TextBeforeZero(const char* Chars, size_t N) {
  const void* Zero = std::memchr(Chars, 0, N);
  return std::string_view(Chars, Zero ? size_t(static_cast<const char*>(Zero) - Chars) : N);
}

template <size_t Max>
pc::PString<Max> ReadFixedString(uint8_t N) {
  const pc::FarPtr Buffer = pc::GetMem(N);
  pc::BlockRead(ModFile, Buffer, N);
  pc::PString<Max> S(TextBeforeZero(reinterpret_cast<const char*>(pc::Ptr(Buffer)), N));
  pc::FreeMem(Buffer, N);
  return S;
}

// Consumes 30 bytes (22 + 2 + 1 + 1 + 2 + 2). The calls keep the file's order, which differs from
// the record's: the name comes first here but last there.
void ReadSampleHeader(InstrRecord& R) {
  R.InstrName = ReadFixedString<22>(22);
  ReadWord(&R, offsetof(InstrRecord, InstrLen));
  ReadInto(&R.OrigFTune, 1);
  ReadInto(&R.Volume, 1);
  ReadWord(&R, offsetof(InstrRecord, RepeatOfs));
  ReadWord(&R, offsetof(InstrRecord, RepeatLen));
}

// An exact match on Prev wins. Otherwise the search from the high notes down stops at the first
// period not below Period: 430 passes 428 and gives 24 (453). A period above 1712 gives 61.
uint8_t NoteIndexOf(uint8_t Sample, uint16_t Period, uint16_t Prev) {
  if (Sample == 0) return 0;
  for (uint8_t i = 1; i <= 60; ++i) {
    if (PeriodTable[i] == Prev) return i;
  }
  for (uint8_t i = 60; i >= 1; --i) {
    if (PeriodTable[i] >= Period) return i;
  }
  return 61;
}

void ReadCell(PatternCell& Cell, uint16_t& Prev) {
  uint8_t b[4];
  ReadInto(&Cell, 4);  // the cell's own bytes hold the packed form until it is unpacked
  // The copy must come before the fields are set, as they overwrite the packed bytes. 11 AC 2C 20
  // unpacks to sample 18, period 428, effect 12, parameter 32 and note 25.
  std::memcpy(b, &Cell, 4);
  Cell.Sample = uint8_t((b[0] & 0xF0) + (b[2] >> 4));
  Cell.Period = uint16_t((b[0] & 0x0F) * 256 + b[1]);
  Cell.Effect = b[2] & 0x0F;
  Cell.EffectParam = b[3];
  // Updated before the lookup, so a cell with its own period is matched on that, and one with only
  // a sample on the channel's previous period.
  if (Cell.Period != 0) Prev = Cell.Period;
  Cell.NoteIndex = NoteIndexOf(Cell.Sample, Cell.Period, Prev);
}

// Pattern numbers from 128 on have no slot, so they count as taken.
uint16_t ReadPattern(ModRecord& M, uint16_t Slot, uint8_t Channels) {
  if (Slot >= 128 || !M.Patterns[Slot].IsNull()) return 252;
  M.Patterns[Slot] = pc::GetMem(PatternBytes);
  for (uint16_t r = 0; r < PatternRows; ++r) {
    for (uint8_t c = 0; c < Channels; ++c) {
      // The file holds just Channels cells per row, but rows in memory stay 48 bytes apart, as
      // GetCell expects.
      ReadCell(pc::At<PatternCell>(M.Patterns[Slot] + uint32_t(r * RowBytes + c * 6)),
               PrevPeriod[c]);
    }
  }
  return 0;
}

void LoadSampleData(InstrRecord& I, pc::FarPtr Scratch) {
  const uint32_t n = 2 * uint32_t(I.InstrLen);
  if (n == 0) return;
  pc::BlockRead(ModFile, Scratch, 2);  // the first two bytes of a sample are not kept
  if (n <= 3) return;
  // Two bytes are already consumed, so the card block is that much shorter. With InstrLen 40000, n
  // is 80000 and Bytes 79998, sent as pieces of 65532 and 14466.
  const uint32_t Bytes = n - 2;
  const uint32_t BufferBytes = Bytes < SampleBufferMax ? Bytes : SampleBufferMax;
  const pc::FarPtr Buffer = pc::GetMem(BufferBytes);
  GUS_Alloc(I.Block, int32_t(Bytes));
  for (uint32_t Done = 0; Done < Bytes; Done += BufferBytes) {
    const uint16_t Piece = uint16_t(Bytes - Done < BufferBytes ? Bytes - Done : BufferBytes);
    pc::BlockRead(ModFile, Buffer, Piece);
    GUS_UploadBlock(Buffer, I.Block.Address + Done, Piece);
  }
  pc::FreeMem(Buffer, BufferBytes);
}

}  // namespace

uint8_t ChannelsOfTag(std::string_view Tag) {
  for (const FormatTag& F : FormatTags) {
    if (Tag == F.Tag) return F.Channels;
  }
  return 0;
}

void LoadMod(const pc::PString<255>& FileName) {
  pc::FileMode = 0;  // a player never writes its input, so read-only files open too
  const uint16_t DosError = pc::Reset(ModFile, FileName.View());
  if (DosError != 0) RaiseError(ModUnit, DosError);
  const uint32_t Size = pc::FileSize(ModFile);
  if (Size < HeaderBytes) RaiseError(ModUnit, 30);

  CreateMod(CurrentMod);
  ModRecord& M = Mod();
  std::memset(M.TagField, 0, sizeof M.TagField);
  pc::Seek(ModFile, TagOffset);
  // Only 4 of the 5 zeroed bytes are filled, so the tag stays zero-terminated.
  ReadInto(M.TagField, 4);
  const std::string_view Tag = TextBeforeZero(M.TagField, sizeof M.TagField);
  M.Channels = ChannelsOfTag(Tag);
  if (M.Channels == 0) RaiseError(ModUnit, 31);
  ChannelCount = M.Channels;

  pc::Seek(ModFile, 0);
  M.ModName = ReadFixedString<255>(20);
  uint32_t S = 0;
  for (InstrRecord& I : M.Instruments) {
    ReadSampleHeader(I);
    S += 2 * uint32_t(I.InstrLen);
  }
  // The pattern count comes from the file size, not the order list: what header and samples leave,
  // divided by 64 rows of 4 bytes per channel. With 4 channels a pattern takes 1024 bytes, so 2048
  // left over means 2 patterns.
  M.NumPats = uint8_t((int32_t(Size) - int32_t(S + HeaderBytes)) / (int32_t(M.Channels) * 256));

  ReadInto(&M.SongLength, 1);
  ReadInto(&M.EndJumpPos, 1);
  ReadInto(M.Orders, sizeof M.Orders);
  // Reading the tag again moves the file to 1084 (20 + 31 * 30 + 130 + 4), where the patterns
  // start.
  ReadInto(M.TagField, 4);

  for (uint16_t& P : PrevPeriod) P = 0;
  for (uint16_t k = 0; k < M.NumPats; ++k) {
    const uint16_t Status = ReadPattern(M, k, M.Channels);
    if (Status != 0) RaiseError(ModUnit, Status);
  }

  const pc::FarPtr Scratch = pc::GetMem(2);
  for (InstrRecord& I : M.Instruments) {
    // A file that ends before the last samples is accepted; the remaining instruments get no card
    // block here.
    if (pc::FilePos(ModFile) >= Size) break;
    LoadSampleData(I, Scratch);
  }
  pc::FreeMem(Scratch, 2);
  pc::Close(ModFile);

  OrderPos = 0;
  CurPattern = 0;
  Row = 0;
  Speed = 6;
}
