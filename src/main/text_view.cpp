#include "main/text_view.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "input/timer_services.h"
#include "main/banner.h"
#include "main/play_module.h"
#include "platform/bios/bios_text.h"
#include "platform/rtl/console.h"
#include "platform/core/cpu.h"
#include "platform/core/memory.h"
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
    case '=': return '\xCD';
    case '!': return '\xBA';
    case '[': return '\xC9';
    case ']': return '\xBB';
    case '{': return '\xC8';
    case '}': return '\xBC';
    case '<': return '\xCC';
    case '>': return '\xB9';
    case '(': return '\xC7';
    case ')': return '\xB6';
    case '#': return '\xD1';
    case '%': return '\xCF';
    case '&': return '\xCB';
    case '$': return '\xCA';
    case '|': return '\xB3';
    case '-': return '\xC4';
    case '+': return '\xC5';
    case '*': return '\xC2';
    case '^': return '\xC1';
    default: return C;
  }
}

// A template in box characters, converted once at compile time.
template <size_t N>
struct BoxText {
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
    {"Plus/Minus", " - volume up/dwn"},   {"PgUp/PgDn", " - prv/nxt pattrn"},
    {"Left/Rght", " - channel disply"},   {"Up/Down", " - prv/nxt MOD line"},
    {"1..8", " - turn channel on/off"}, {"Enter", " - change the display"},
};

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

// A screen row built in place: the play loop rebuilds eight of them on every pass.
struct RowText {
  char Chars[128];
  size_t Len = 0;
  void Put(std::string_view S) {
    size_t N = std::min(S.size(), sizeof(Chars) - Len);
    for (size_t I = 0; I < N; ++I) Chars[Len + I] = S[I];
    Len += N;
  }
  // Right-aligned in Width with blanks in front; a wider number takes the room it needs.
  void PutNumber(uint32_t V, size_t Width) {
    char Digits[10];
    size_t N = 0;
    do {
      Digits[N++] = char('0' + V % 10);
      V /= 10;
    } while (V != 0);
    for (size_t I = N; I < Width && Len < sizeof(Chars); ++I) Chars[Len++] = ' ';
    while (N > 0 && Len < sizeof(Chars)) Chars[Len++] = Digits[--N];
  }
  void PutHex(uint8_t B) {
    if (Len + 2 > sizeof(Chars)) return;
    Chars[Len++] = HexDigits[B >> 4];
    Chars[Len++] = HexDigits[B & 0x0F];
  }
  void PadTo(size_t N) {
    while (Len < N && Len < sizeof(Chars)) Chars[Len++] = ' ';
  }
  std::string_view View() const { return std::string_view(Chars, Len); }
};

void PatternRowLine(RowText& Line, uint16_t Pattern, uint16_t R) {
  Line.Put(RowStart.View());
  Line.PutNumber(R, 2);
  Line.Put(CellSeparator.View());
  for (int K = 0; K < 4; ++K) {
    PatternCell Cell = GetCell(Pattern, R, uint8_t(FirstShownChannel + K));
    if (K > 0) Line.Put(CellSeparator.View());
    Line.PutNumber(Cell.Sample, 2);
    Line.Put("   ");
    Line.Put(NoteNames[Cell.NoteIndex].View());
    Line.Put("   ");
    Line.PutHex(Cell.Effect);
    Line.PutHex(Cell.EffectParam);
  }
  Line.Put(RowEnd.View());
}

// The window's lines change only when the row moves, while the loop redraws them on every
// pass: each screen row keeps its text with the row and cells it was made from, and is
// formatted again only when they differ.
struct WindowLine {
  bool Made = false;
  uint16_t R = 0;
  PatternCell Cells[4] = {};
  RowText Text;
};
WindowLine Window[8];

// Past the last row, or in a pattern not loaded, the window shows no notes.
constexpr PatternCell NoCells[4] = {};

// The four cells the window shows of row R, read where they are: copying them first
// would only be compared again.
const PatternCell* ShownCells(uint16_t P, const PatternCell* Rows, uint16_t R,
                              PatternCell (&Copy)[4]) {
  if (R > 63) return NoCells;
  if (FirstShownChannel <= 4) return Rows ? Rows + R * 8 + FirstShownChannel : NoCells;
  for (int K = 0; K < 4; ++K) Copy[K] = GetCell(P, R, uint8_t(FirstShownChannel + K));
  return Copy;
}

const RowText& WindowLineText(WindowLine& Line, uint16_t P, const PatternCell* Rows, uint16_t R) {
  PatternCell Copy[4];
  const PatternCell* Cells = ShownCells(P, Rows, R, Copy);
  if (Line.Made && Line.R == R && std::memcmp(Cells, Line.Cells, sizeof(Line.Cells)) == 0)
    return Line.Text;
  Line.Made = true;
  Line.R = R;
  std::memcpy(Line.Cells, Cells, sizeof(Line.Cells));
  Line.Text = RowText();
  if (R <= 63) PatternRowLine(Line.Text, P, R);
  else Line.Text.Put(BlankRowLine.View());
  return Line.Text;
}

// A summary row's name field, kept as the window's lines are: made again only when the
// name to show differs.
struct NameField {
  bool Made = false;
  bool Named = false;
  pc::PString<22> Name;  // when Named: what Text holds, then blanks
  RowText Text;
};
NameField SummaryName[8];

// Name is null for none. Names compare as whole records, beyond their length too: a
// difference there only makes the same text again.
const RowText& SummaryNameText(NameField& Field, const pc::PString<22>* Name) {
  if (Field.Made && Field.Named == (Name != nullptr) &&
      (!Name || std::memcmp(&Field.Name, Name, sizeof(Field.Name)) == 0))
    return Field.Text;
  Field.Made = true;
  Field.Named = Name != nullptr;
  Field.Text = RowText();
  if (Name) {
    std::memcpy(&Field.Name, Name, sizeof(Field.Name));
    Field.Text.Put(Name->View());
  }
  Field.Text.PadTo(22);
  return Field.Text;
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
  std::fill(std::begin(Window), std::end(Window), WindowLine{});
  std::fill(std::begin(SummaryName), std::end(SummaryName), NameField{});
}

void DrawTextScreen() {
  pc::Regs R;
  R.ah = 0x01;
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
    uint16_t R = uint16_t(R0 + I);
    con::TextAttr = I == 0 ? CurrentRowAttr : FrameAttr;
    con::GotoXY(1, 7 + I);
    con::Write(WindowLineText(Window[I], P, Rows, R).View());
  }
  ModRecord& M = Mod();
  for (uint8_t C = 0; C < M.Channels && C < 8; ++C) {
    con::TextAttr = FrameAttr;
    uint8_t Sample = Rows && R0 <= 63 ? Rows[R0 * 8 + C].Sample : 0;
    if (Sample != 0) LastSample[C] = Sample;
    con::GotoXY(7, 16 + C);
    // A sample number beyond the 31 samples has no name to show.
    const pc::PString<22>* Name = nullptr;
    if (LastSample[C] != 0 && LastSample[C] <= 31 && ChannelState[C].Level != 0) {
      Name = &M.Instruments[LastSample[C] - 1].InstrName;
    }
    con::Write(SummaryNameText(SummaryName[C], Name).View());
    LevelBar.len = uint8_t(ChannelState[C].Level / 8);
    PutBar(32, 16 + C, 16, LevelBar);
  }
}

void PutBar(uint16_t Col, uint16_t Row, uint16_t Width, const pc::PString<16>& S) {
  uint16_t L = std::min<uint16_t>(S.len, Width);
  // The storage's first Width characters, then blanks: the bar is the Width from the
  // last L of them on.
  char Padded[2 * sizeof(S.chars)];
  std::memcpy(Padded, S.chars, sizeof(S.chars));
  std::memset(Padded + Width, ' ', sizeof(S.chars));
  pc::PutChars(pc::TextCell(Col - 1, Row - 1), std::string_view(Padded + (Width - L), Width));
}

void DrawChannelHeaders() {
  if (ViewMode != 1) {
    for (int C = FirstShownChannel; C <= FirstShownChannel + 3; ++C) {
      con::TextAttr = ChannelAttr(C);
      con::GotoXY((C - FirstShownChannel) * 18 + 11, 3);
      con::Write("Channel ");
      con::Write(C + 1, 1);
    }
  }
  for (int C = 0; C < 8; ++C) {
    con::TextAttr = ChannelAttr(C);
    con::GotoXY(3, 16 + C);
    con::Write(C + 1);
  }
  con::TextAttr = FrameAttr;
}
