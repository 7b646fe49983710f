/*
 * Draws the text screen in two stages: DrawTextScreen paints the frame, meter colours and help
 * once, and UpdateTextView then rewrites the position numbers, eight pattern lines, sample names
 * and meters on each pass. Pattern lines and name fields go through line memos, keyed by the data
 * their text is built from. FirstShownChannel, owned by the play module, picks the four channels
 * in the pattern window, while the summary below is fixed to channels 1 to 8.
 */
#include "main/text_view.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "input/timer_services.h"
#include "main/banner.h"
#include "main/play_module.h"
#include "platform/bios/bios_text.h"
#include "platform/core/cpu.h"
#include "platform/core/memory.h"
#include "platform/rtl/console.h"
#include "platform/rtl/line_memo.h"
#include "platform/rtl/text_line.h"
#include "player/player_state.h"
#include "song/mod_record.h"
#include "util/console_out.h"

namespace con = pc::con;

namespace {

constexpr uint8_t FrameAttr = 0x07;
constexpr uint8_t CurrentRowAttr = 0x1F;
constexpr uint8_t ChannelOnAttr = 0x4F;
constexpr uint8_t KeyNameAttr = 0x0F;
constexpr uint8_t KeyTextAttr = 0x0E;

// Code page 437 box characters, written in the templates as these ASCII stand-ins.
constexpr char BoxChar(char C) {
  switch (C) {
    case '=':
      return '\xCD';
    case '!':
      return '\xBA';
    case '[':
      return '\xC9';
    case ']':
      return '\xBB';
    case '{':
      return '\xC8';
    case '}':
      return '\xBC';
    case '<':
      return '\xCC';
    case '>':
      return '\xB9';
    case '(':
      return '\xC7';
    case ')':
      return '\xB6';
    case '#':
      return '\xD1';
    case '%':
      return '\xCF';
    case '&':
      return '\xCB';
    case '$':
      return '\xCA';
    case '|':
      return '\xB3';
    case '-':
      return '\xC4';
    case '+':
      return '\xC5';
    case '*':
      return '\xC2';
    case '^':
      return '\xC1';
    default:
      // Letters, digits and blanks pass through unchanged. A literal hyphen or # cannot appear in
      // a template, which is why note names and help texts are written without this conversion.
      return C;
  }
}

// A template in box characters, converted once at compile time.
template <size_t N>
struct BoxText {
  // The closing zero of the literal is dropped, so View must give the length itself.
  char Chars[N - 1] = {};
  constexpr BoxText(const char (&Template)[N]) {
    for (size_t I = 0; I + 1 < N; ++I) Chars[I] = BoxChar(Template[I]);
  }
  constexpr std::string_view View() const { return std::string_view(Chars, N - 1); }
};

// Rows 2 to 24; "@" stands for the channel digit of a summary row.
constexpr const char* Templates[23] = {
    "[====#=================#=================#=================#=================]",
    "!    |    Channel 1    |    Channel 2    |    Channel 3    |    Channel 4    !",
    "(----+----*-----*------+----*-----*------+----*-----*------+----*-----*------)",
    "!    |Inst|Note |Effect|Inst|Note |Effect|Inst|Note |Effect|Inst|Note |Effect!",
    "(----+----^-----^------+----^-----^------+----^-----^------+----^-----^------)",
    "!    | 00         0000 | 00         0000 | 00         0000 | 00         0000 !",
    "!    | 00         0000 | 00         0000 | 00         0000 | 00         0000 !",
    "!    | 00         0000 | 00         0000 | 00         0000 | 00         0000 !",
    "!    | 00         0000 | 00         0000 | 00         0000 | 00         0000 !",
    "!    | 00         0000 | 00         0000 | 00         0000 | 00         0000 !",
    "!    | 00         0000 | 00         0000 | 00         0000 | 00         0000 !",
    "!    | 00         0000 | 00         0000 | 00         0000 | 00         0000 !",
    "!    | 00         0000 | 00         0000 | 00         0000 | 00         0000 !",
    "<===#%=================%=====&===========%======&==========%=================>",
    "! @ |                        !                  !                            !",
    "! @ |                        !                  !                            !",
    "! @ |                        !                  !                            !",
    "! @ |                        !                  !                            !",
    "! @ |                        !                  !                            !",
    "! @ |                        !                  !                            !",
    "! @ |                        !                  !                            !",
    "! @ |                        !                  !                            !",
    "{===%========================$==================$============================}",
};
// Stands in for window lines past row 63, with the same column bars as a filled line.
constexpr BoxText BlankRowLine =
    "!    |                 |                 |                 |                 !";
constexpr BoxText RowStart = "! ";
constexpr BoxText CellSeparator = " | ";
constexpr BoxText RowEnd = " !";

struct HelpLine {
  const char* Key;
  const char* Text;
};
constexpr HelpLine Help[6] = {
    {"Plus/Minus", " - volume up/dwn"}, {"PgUp/PgDn", " - prv/nxt pattrn"},
    {"Left/Rght", " - channel disply"}, {"Up/Down", " - prv/nxt MOD line"},
    {"1..8", " - turn channel on/off"}, {"Enter", " - change the display"},
};

// Index 1 gives C-0, 13 gives C-1 and 60 gives B-4: the remainder of I - 1 by 12 picks the
// semitone and the quotient the octave. Entries 0 and 61 are the two markers without a pitch.
std::array<pc::PString<3>, 62> MakeNoteNames() {
  static constexpr const char* Semitones[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                "F#", "G-", "G#", "A-", "A#", "B-"};
  std::array<pc::PString<3>, 62> Names;
  Names[0] = "---";
  for (int I = 1; I <= 60; ++I) {
    Names[size_t(I)] = std::string(Semitones[(I - 1) % 12]) + char('0' + (I - 1) / 12);
  }
  Names[61] = "+++";
  return Names;
}

// R must be at most 63, which the caller checks. The pieces add up to the column layout of the
// templates, so a change of width here has to be matched there and in BlankRowLine.
void PatternRowLine(pc::TextLine& Line, uint16_t Pattern, uint16_t R) {
  Line.Add(RowStart.View());
  Line.AddNumber(R, 2);
  Line.Add(CellSeparator.View());
  for (int K = 0; K < 4; ++K) {
    PatternCell Cell = GetCell(Pattern, R, uint8_t(FirstShownChannel + K));
    if (K > 0) Line.Add(CellSeparator.View());
    Line.AddNumber(Cell.Sample, 2);
    Line.Add("   ");
    Line.Add(NoteNames[Cell.NoteIndex]);
    Line.Add("   ");
    Line.AddHex(Cell.Effect);
    Line.AddHex(Cell.EffectParam);
  }
  Line.Add(RowEnd.View());
}

// What a window line is made of: its four cells, its row and the first channel shown.
struct __attribute__((packed)) WindowRow {
  PatternCell Cells[4];
  // The row sits in the low 16 bits and the first channel above them: row 5 with first channel 2
  // gives 20005h. The row belongs in the key because two rows with equal cells still print
  // different numbers.
  uint64_t RowAndFirst;
};
// One memo for each screen line of the window, not for each pattern row, so scrolling changes the
// key of all eight.
pc::LineMemo<WindowRow> WindowLines[8];
// A summary row's name field, by the name's whole record; no name is the empty record,
// which shows the same blanks.
pc::LineMemo<pc::PString<22>> NameFields[8];
const pc::PString<22> NoName;

// Past the last row, or in a pattern not loaded, the cells are empty. Where they lie side
// by side they are read as one run.
WindowRow WindowRowOf(const PatternCell* Rows, uint16_t P, uint16_t R) {
  WindowRow W{{}, R | uint64_t(FirstShownChannel) << 16};
  if (!Rows || R > 63) return W;
  if (FirstShownChannel <= 4) {
    // A pattern row is eight cells, so four cells from channel 4 at most stay inside it. Row 10
    // with first channel 2 copies cells 82 to 85.
    std::memcpy(W.Cells, Rows + R * 8 + FirstShownChannel, sizeof(W.Cells));
  } else {
    // From a first channel of 5 on, a run of four would reach into the next row, so each cell is
    // fetched by itself.
    for (int K = 0; K < 4; ++K) W.Cells[K] = GetCell(P, R, uint8_t(FirstShownChannel + K));
  }
  return W;
}

uint8_t ChannelAttr(int C) { return ChannelState[C].On != 0 ? ChannelOnAttr : FrameAttr; }

}  // namespace

const std::array<pc::PString<3>, 62> NoteNames = MakeNoteNames();
pc::PString<16> LevelBar;
uint8_t LastSample[8];

void TextViewStart() {
  std::string Bar(16, '\xCD');
  Bar.back() = '\x10';
  LevelBar = Bar;
  std::fill(std::begin(LastSample), std::end(LastSample), 0);
  // Forgotten memos make the first update build its lines afresh.
  for (auto& Line : WindowLines) Line.Forget();
  for (auto& Field : NameFields) Field.Forget();
}

void DrawTextScreen() {
  pc::Regs R;
  R.ah = 0x01;
  // The updates move the cursor about all the time, so it would flicker around the screen if left
  // visible.
  R.cx = 0x200F;  // cursor off
  pc::Intr(0x10, R);
  con::TextAttr = FrameAttr;
  ClearTextScreen();
  StatusLine(0x4F, " ");
  ModRecord& M = Mod();
  con::GotoXY(1, 1);
  con::Write(M.ModName.View());
  con::Write(", ");
  con::Write(M.Channels, 1);
  con::Write(" channels.");
  con::GotoXY(40, 1);
  con::Write("Script:    /");
  // Positions count from 0, so the number after the slash is the last position, not the length: 20
  // orders show as 19.
  con::Write(int32_t(M.SongLength) - 1, 3);
  con::Write("  Pattern: ");
  con::Write(CurPattern, 3);
  con::WriteLn("  Line:");
  for (int I = 0; I < 23; ++I) {
    std::string Line(Templates[I]);
    for (char& C : Line) C = C == '@' ? char('1' + (I >= 14 ? I - 14 : 0)) : BoxChar(C);
    con::WriteLn(Line);
  }
  // The meter cells' colours, which the meters keep: they write characters only.
  for (uint16_t Row = 16; Row <= 23; ++Row) {
    // The runs of 5, 5, 4 and 2 blanks cover columns 32 to 47, the same 16 cells that
    // UpdateTextView hands to PutBar. Moving or widening the meter means changing both places.
    con::GotoXY(32, Row);
    con::TextAttr = 0x02;
    con::Write("     ");
    con::TextAttr = 0x04;
    con::Write("     ");
    con::TextAttr = 0x0C;
    con::Write("    ");
    con::TextAttr = 0x0E;
    con::Write("  ");
  }
  con::GotoXY(53, 16);
  con::TextAttr = CurrentRowAttr;
  con::Write("Quorvelant MOD Player");
  for (int I = 0; I < 6; ++I) {
    con::GotoXY(51, 17 + I);
    con::TextAttr = KeyNameAttr;
    con::Write(Help[I].Key);
    con::TextAttr = KeyTextAttr;
    con::Write(Help[I].Text);
  }
  con::GotoXY(51, 23);
  con::TextAttr = KeyNameAttr;
  con::Write("Alt-X");
  con::TextAttr = KeyTextAttr;
  con::Write(" - quit  ");
  con::TextAttr = KeyNameAttr;
  con::Write("Esc");
  con::TextAttr = KeyTextAttr;
  con::Write(" - files");
  // Comes last because the templates have just written channels 1 to 4 in the frame colour. This
  // puts in the numbers really shown and the on or off colours.
  DrawChannelHeaders();
}

void UpdateTextView() {
  // One reading of the position, so header, window and summary agree.
  uint16_t P = CurPattern;
  uint16_t R0 = Row;
  con::GotoXY(47, 1);
  con::Write(OrderPos, 3);
  con::GotoXY(66, 1);
  con::Write(P, 3);
  con::GotoXY(77, 1);
  con::Write(R0, 2);
  const PatternCell* Rows = PatternCells(P);
  for (uint16_t I = 0; I < 8; ++I) {
    // The current row is the top line and the next seven follow. At row 60 the window shows 60 to
    // 63 and then four blank lines.
    uint16_t R = uint16_t(R0 + I);
    con::TextAttr = I == 0 ? CurrentRowAttr : FrameAttr;
    con::GotoXY(1, 7 + I);
    // The key must hold everything the builder prints. Anything new shown in a line has to go into
    // WindowRow too, or a line kept from before could be shown in its place.
    con::Write(WindowLines[I].Line(WindowRowOf(Rows, P, R), [&](pc::TextLine& Line) {
      if (R <= 63)
        PatternRowLine(Line, P, R);
      else
        Line.Add(BlankRowLine.View());
    }));
  }
  ModRecord& M = Mod();
  for (uint8_t C = 0; C < M.Channels && C < 8; ++C) {
    con::TextAttr = FrameAttr;
    uint8_t Sample = GetCell(P, R0, C).Sample;
    // A row without a sample number keeps the last one, so the name stays up while the note sounds
    // on.
    if (Sample != 0) LastSample[C] = Sample;
    con::GotoXY(7, 16 + C);
    // A sample number beyond the 31 samples has no name to show.
    const pc::PString<22>* Name = nullptr;
    if (LastSample[C] != 0 && LastSample[C] <= 31 && ChannelState[C].Level != 0) {
      // Samples count from 1 and the instrument records from 0.
      Name = &M.Instruments[LastSample[C] - 1].InstrName;
    }
    con::Write(NameFields[C].Line(Name ? *Name : NoName, [&](pc::TextLine& Field) {
      if (Name) Field.Add(*Name);
      // Padding to the full field wipes the rest of a longer name shown before.
      Field.PadTo(22);
    }));
    // A level of 40 gives a bar of 5 and one below 8 gives none. Only the length is set, as PutBar
    // takes the characters from the end of the storage.
    LevelBar.len = uint8_t(ChannelState[C].Level / 8);
    PutBar(32, 16 + C, 16, LevelBar);
  }
}

void PutBar(uint16_t Col, uint16_t Row, uint16_t Width, const pc::PString<16>& S) {
  // A length beyond Width is cut, which keeps Width - L below from going negative.
  uint16_t L = std::min<uint16_t>(S.len, Width);
  // The storage's first Width characters, then blanks: the bar is the Width from the
  // last L of them on.
  char Padded[2 * sizeof(S.chars)];
  // The whole storage is copied whatever the length says, since the bar is cut from its tail. With
  // length 5 and Width 16 the view starts at character 11: four double lines, the arrow head and
  // then 11 blanks. Length 0 starts at the blanks and clears the meter.
  std::memcpy(Padded, S.chars, sizeof(S.chars));
  std::memset(Padded + Width, ' ', sizeof(S.chars));
  // Col and Row count from 1 as in GotoXY, while TextCell counts from 0.
  pc::PutChars(pc::TextCell(Col - 1, Row - 1), std::string_view(Padded + (Width - L), Width));
}

void DrawChannelHeaders() {
  if (ViewMode != 1) {
    for (int C = FirstShownChannel; C <= FirstShownChannel + 3; ++C) {
      con::TextAttr = ChannelAttr(C);
      // Each channel column is 18 wide, so the four headings start at columns 11, 29, 47 and 65.
      con::GotoXY((C - FirstShownChannel) * 18 + 11, 3);
      con::Write("Channel ");
      con::Write(C + 1, 1);
    }
  }
  // All eight summary numbers are drawn, whatever the song's channel count.
  for (int C = 0; C < 8; ++C) {
    con::TextAttr = ChannelAttr(C);
    con::GotoXY(3, 16 + C);
    con::Write(C + 1);
  }
  // UpdateTextView writes its position numbers before it sets a colour, so the frame colour has to
  // be left in force here.
  con::TextAttr = FrameAttr;
}
