/*
 * Lets the user pick a MOD file from a scrolling list of directories and files on the text screen.
 * FileSelector allocates the list, ScanDirectory fills it, and a loop moves the cursor and redraws
 * until a file is chosen, Esc is read or QuitFlag is set. FileTop to FileBottom is the stretch on
 * show, and the step functions keep FileCursor inside it. Movement comes from the keys held down,
 * Enter and Esc from the key buffer, so the program's own keyboard handler must be installed.
 */
#include "main/file_selector.h"

#include <algorithm>
#include <string>

#include "input/keyboard.h"
#include "input/timer_services.h"
#include "main/banner.h"
#include "platform/core/cpu.h"
#include "platform/dos/dos_services.h"
#include "platform/rtl/console.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"
#include "ultrasound/gus_heap.h"

namespace con = pc::con;

pc::FarPtr FileList;
int16_t FileCount;
int16_t FileTop;
int16_t FileBottom;
int16_t FileCursor;

namespace {

constexpr uint32_t FileListBytes = MaxFiles * sizeof(FileEntry);
constexpr uint8_t DirectoryAttr = 0x10;
constexpr uint8_t KeyUp = 0x48, KeyDown_ = 0x50, KeyPgDn = 0x51, KeyPgUp = 0x49;
constexpr uint8_t EnterCode = 0x0D, EscCode = 0x1B;

// Entries are numbered from 1, 18 bytes apart: entry 3 lies at byte 36, and there is no entry 0.
FileEntry& Entry(int16_t I) { return pc::At<FileEntry>(FileList + uint32_t(I - 1) * 18); }

// Checks no limit: the caller makes sure that FileCount is below MaxFiles.
void Append(const pc::SearchRec& Rec) {
  ++FileCount;
  FileEntry& E = Entry(FileCount);
  E.Name = std::string_view(Rec.name);
  E.Attr = Rec.attr;
  E.Size = Rec.size;
}

// Moves the cursor within the rows on show, and scrolls only from the last one: with 5 of 9
// entries on show and the cursor on 5, the stretch 1 to 5 becomes 2 to 6 and the cursor 6. At the
// end of the list nothing changes.
void StepDown() {
  if (FileCursor != FileBottom) {
    ++FileCursor;
  } else if (FileBottom < FileCount) {
    ++FileTop;
    ++FileBottom;
    FileCursor = FileBottom;
  }
}

void StepUp() {
  if (FileCursor != FileTop) {
    --FileCursor;
  } else if (FileTop > 1) {
    --FileTop;
    --FileBottom;
    FileCursor = FileTop;
  }
}

// Looks at the key's state, not at its code in the buffer, so the list keeps moving while a key is
// down.
bool Held(uint8_t Scan) { return KeyDown[Scan] == 0x80; }

}  // namespace

void FileSelectorStart() {
  FileList = pc::kNull;
  FileCount = FileTop = FileBottom = FileCursor = 0;
}

std::string PadRight(std::string_view S, uint8_t N) {
  std::string R(S);
  if (R.size() < N) R.append(N - R.size(), ' ');
  return R;
}

void ScanDirectory(std::string_view Mask) {
  for (int16_t I = 1; I <= MaxFiles; ++I) {
    Entry(I).Name = "            ";
    Entry(I).Attr = 0;
  }
  FileCount = FileTop = FileBottom = FileCursor = 0;
  pc::SearchRec Rec;
  // Directories are listed first. Attribute 0x10 makes DOS find directories in addition to
  // ordinary files, so the files are filtered out here; the second search adds those that match
  // Mask.
  for (uint16_t Err = pc::FindFirst("*.*", DirectoryAttr, Rec); Err == 0 && FileCount < MaxFiles;
       Err = pc::FindNext(Rec)) {
    if (Rec.attr & DirectoryAttr) Append(Rec);
  }
  for (uint16_t Err = pc::FindFirst(Mask, 0, Rec); Err == 0 && FileCount < MaxFiles;
       Err = pc::FindNext(Rec)) {
    Append(Rec);
  }
  FileBottom = std::min(FileCount, ListRows);
  if (FileCount > 0) FileTop = FileCursor = 1;
}

void DrawFileList(int16_t X, int16_t Y) {
  int16_t Row = int16_t(Y + 1);
  // An empty list has FileTop and FileBottom both 0, so without the FileCount test the loop would
  // draw entry 0.
  for (int16_t I = FileTop; FileCount > 0 && I <= FileBottom; ++I, ++Row) {
    FileEntry& E = Entry(I);
    con::TextAttr = I == FileCursor ? 0x1F : 0x07;
    con::GotoXY(X + 2, Row);
    con::Write(PadRight(E.Name.View(), 12));
    con::GotoXY(X + 14, Row);
    if (E.Attr & DirectoryAttr) {
      con::Write(" DIRECTORY");
    } else {
      // DOS's sizes are unsigned: as signed numbers, sizes of 2 GiB and more would show negative.
      const std::string Digits = std::to_string(E.Size);
      // A 32-bit size has at most 10 digits, so the padding cannot go below zero.
      con::Write(std::string(10 - Digits.size(), ' ') + Digits);
    }
  }
  con::TextAttr = 0x07;
  // Blanks the rows under a short list, where a longer directory may have left names.
  for (; Row <= 23; ++Row) {
    con::GotoXY(X + 2, Row);
    con::Write(std::string(22, ' '));
  }
}

void DrawSelectorFrame(int16_t X, int16_t Y) {
  con::GotoXY(X, Y);
  con::Write('\xC9' + std::string(24, '\xCD') + '\xBB');
  for (int16_t R = 1; R <= 22; ++R) {
    con::GotoXY(X, Y + R);
    con::Write('\xBA' + std::string(24, ' ') + '\xBA');
  }
  con::GotoXY(X, Y + 23);
  con::Write('\xC8' + std::string(24, '\xCD') + '\xBC');
  con::GotoXY(40, 23);
  con::Write("Free DOS Memory = ");
  con::Write(int32_t(pc::MemAvail()), 9);
  con::GotoXY(40, 24);
  con::Write("Free GUS Memory = ");
  con::Write(GUS_MemAvail, 9);
  con::TextAttr = 0x0F;
  con::GotoXY(40, 1);
  con::Write("The Quorvelant MOD Player");
  con::GotoXY(40, 2);
  con::Write("for the Gravis UltraSound");
  con::GotoXY(31, 5);
  con::Write("This is a beta version of this MOD player.");
  con::GotoXY(34, 6);
  con::Write("All MOD effects are not implemented.");
}

void FileSelector(pc::PString<255>& FileName) {
  con::TextAttr = 0x07;
  ClearTextScreen();
  StatusLine(0x4F, " ");
  pc::Regs R;
  R.ah = 0x01;
  R.cx = 0x200F;  // cursor off
  pc::Intr(0x10, R);
  // Allocated before the scan, which writes to every entry, and freed below with the same size.
  FileList = pc::GetMem(FileListBytes);
  ScanDirectory("*.MOD");
  DrawSelectorFrame(1, 1);
  DrawFileList(1, 1);
  pc::PString<255> Chosen;
  uint8_t LastKey = 0;
  do {
    bool Acted = true;
    if (Held(KeyUp)) {
      StepUp();
    } else if (Held(KeyDown_)) {
      StepDown();
    } else if (Held(KeyPgDn)) {
      for (int I = 0; I < 8; ++I) StepDown();
    } else if (Held(KeyPgUp)) {
      for (int I = 0; I < 8; ++I) StepUp();
    } else {
      Acted = false;
    }
    if (Acted) {
      DrawFileList(1, 1);
      // Sets the pace while a key is held: at most about ten moves a second.
      BiosDelay(100);
    }
    if (KeyPressedProc()) {
      LastKey = ReadKeyProc();
      // With an empty list FileCursor is 0 and there is no entry to open.
      if (LastKey == EnterCode && FileCount > 0) {
        FileEntry& E = Entry(FileCursor);
        if (E.Attr & DirectoryAttr) {
          // The run-time's directory change: a failure is its I/O error.
          if (uint16_t Err = pc::ChDir(E.Name.View()); Err != 0) pc::RunError(Err);
          ScanDirectory("*.MOD");
          DrawFileList(1, 1);
        } else {
          Chosen = E.Name.View();
        }
      }
    }
  } while (QuitFlag == 0 && Chosen.Empty() && LastKey != EscCode);
  // Esc counts as quitting, and FileName then comes back empty.
  if (LastKey == EscCode) QuitFlag = 1;
  pc::FreeMem(FileList, FileListBytes);
  FileList = pc::kNull;
  FileName = Chosen;
}
