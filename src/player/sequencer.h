// The work of the timer handler while a song plays: rows, level meters, scope capture.
#pragma once

#include <cstdint>

constexpr uint16_t MaxPeriod = 1712;
constexpr uint16_t NoJump = 0xFF;  // also "no break"
constexpr uint8_t NoRowVolume = 0x41;

extern uint16_t FreqTable[MaxPeriod + 1];
// Per-row state that the effects write.
extern uint16_t PendingJump;
extern uint16_t PendingBreak;
extern uint8_t RowVolume;

void SequencerStart();  // program-start values
void BuildFreqTable();
void ResetSong();
void ProcessRow();
// Steps 4 and 5 of a row that ends Position's pattern with a pending jump and break (NoJump:
// none): where play goes on, with the song reset; false when the song ends there.
bool NextEntry(uint16_t Position, uint16_t Jump, uint16_t Break, uint16_t& NextPos,
               uint16_t& NextRow);
void UpdateLevels();
void CaptureScopes();
