/*
 * Creates and releases the song record, which owns its pattern buffers and its samples' blocks of
 * card memory; disposal gives both back before freeing the record.
 */
#include "song/mod_record.h"

#include "platform/rtl/heap.h"

pc::FarPtr CurrentMod{};
uint8_t ChannelCount = 0;

void CreateMod(pc::FarPtr& P) {
  P = pc::GetMem(sizeof(ModRecord));
  ModRecord& M = pc::At<ModRecord>(P);
  M.ModName.len = 0;
  for (pc::FarPtr& Pat : M.Patterns) Pat = pc::kNull;
  M.NumPats = 0;
  // Size 0 tells DisposeMod that the sample has no card memory to return.
  for (InstrRecord& I : M.Instruments) I.Block = GUSBlock{};
}

void DisposeMod(pc::FarPtr& P) {
  if (P.IsNull()) return;
  ModRecord& M = pc::At<ModRecord>(P);
  for (int k = 0; k < M.NumPats && k < 128; ++k) {
    if (!M.Patterns[k].IsNull()) {
      pc::FreeMem(M.Patterns[k], PatternBytes);
      M.Patterns[k] = pc::kNull;
    }
  }
  for (InstrRecord& I : M.Instruments) {
    if (I.Block.Size != 0) GUS_Free(I.Block);
  }
  pc::FreeMem(P, sizeof(ModRecord));
  P = pc::kNull;
}
