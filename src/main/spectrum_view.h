// The spectrum view: note sprites by channel and falling peak bars by note.
#pragma once

#include <cstdint>

// Indexed by note 1..60 (C-0 to B-4); index 0 is unused.
extern uint8_t NoteLevel[8][61];
extern int16_t PeakLevel[61];

void SpectrumViewStart();  // program-start values; part of the main module's start
// Enter's set-up of the view, which always follows the oscilloscope view.
void SetUpSpectrumView();
void DrawSpectrum();
void ClearSpectrum();
void DrawPeakBar(uint16_t X, uint16_t Y, int8_t H, int8_t Max, uint8_t Colour);
