// The text view: header, pattern window, channel summary with level meters, help panel.
#pragma once

#include <array>
#include <cstdint>

#include "platform/rtl/pstring.h"

// Note names by NoteIndex: "---", C-0 to B-4, "+++".
extern const std::array<pc::PString<3>, 62> NoteNames;
// 15 double lines and an arrow head; only its length changes, to the level shown.
extern pc::PString<16> LevelBar;
// The last sample number seen in each channel's current row; kept from song to song.
extern uint8_t LastSample[8];

void TextViewStart();  // program-start values
void DrawTextScreen();
void UpdateTextView();
void DrawChannelHeaders();
// The last min(length, Width) characters of S's storage from (Col, Row), then blanks to
// Width; character bytes only, so the cells keep their colours. Width is at most 16.
void PutBar(uint16_t Col, uint16_t Row, uint16_t Width, const pc::PString<16>& S);
