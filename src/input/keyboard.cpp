/*
 * Takes INT 09h over from the BIOS, keeps a table of the keys held down and queues key codes in a
 * ring buffer. KeyboardHandler fills both from the interrupt and moves KeyHead, while BufReadKey
 * moves KeyTail. Callers go through KeyPressedProc and ReadKeyProc, which InitKeyboard points at
 * the buffer and RestoreInt9 points back at the BIOS.
 */
#include "input/keyboard.h"

#include "input/key_maps.h"
#include "input/timer_services.h"
#include "platform/core/cpu.h"
#include "platform/core/ports.h"
#include "platform/dos/dos_services.h"
#include "util/console_out.h"

pc::Volatile<uint8_t> KeyDown[128];
pc::Volatile<uint8_t> QuitFlag;
bool (*KeyPressedProc)() = BiosKeyPressed;
uint8_t (*ReadKeyProc)() = BiosReadKey;

uint8_t KeyBuffer[KeyBufferSize];
pc::Volatile<uint8_t> KeyHead;
pc::Volatile<uint8_t> KeyTail;

namespace {

pc::FarPtr SavedInt9{};
uint8_t PendingBiosCode = 0;

uint8_t NextSlot(uint8_t Slot) { return Slot + 1 == KeyBufferSize ? 0 : Slot + 1; }

}  // namespace

void KeyboardStartValues() {
  for (auto& Key : KeyDown) Key.Set(0);
  QuitFlag.Set(0);
  for (auto& Code : KeyBuffer) Code = 0;
  KeyHead.Set(0);
  KeyTail.Set(0);
  KeyPressedProc = BiosKeyPressed;
  ReadKeyProc = BiosReadKey;
  SavedInt9 = pc::kNull;
  PendingBiosCode = 0;
}

void KeyboardHandler(pc::Regs&) {
  IODelayLoop();
  uint8_t Byte = pc::InB(0x60);
  uint8_t Scan = Byte & 0x7F;
  if (Byte & 0x80) {
    KeyDown[Scan] = 0;
  } else {
    KeyDown[Scan] = 0x80;
    // With the buffer full the press still shows in KeyDown, but no code is queued.
    if (NextSlot(KeyHead) != KeyTail) {
      uint8_t Code;
      if (KeyDown[0x2A] == 0x80 || KeyDown[0x36] == 0x80) {
        Code = ShiftKeyMap[Scan];
      } else if (KeyDown[0x38] == 0x80 && Scan == 0x2D) {
        // Alt+X queues no code. Shift is tested first, so with Shift held the same keys do not set
        // the flag.
        QuitFlag = 1;
        Code = 0;
      } else {
        Code = NormalKeyMap[Scan];
      }
      if (Code != 0) {
        KeyBuffer[KeyHead] = Code;
        KeyHead = NextSlot(KeyHead);
      }
    }
  }
  // End of interrupt: without it the interrupt controller would hold back further keyboard
  // interrupts.
  pc::OutB(0x20, 0x20);
}

void InitKeyboard() {
  if (VerboseLog != 0) ConWriteLn("InitKeyboard: Initializing keyboard...", 0x0F);
  SavedInt9 = pc::GetIntVec(0x09);
  if (VerboseLog != 0) ConWriteLn("SetInt9 : Depriving BIOS...", 0x0F);
  pc::SetIntVec(0x09, pc::CodeAddress(KeyboardHandler));
  KeyPressedProc = BufKeyPressed;
  ReadKeyProc = BufReadKey;
}

void RestoreInt9() {
  KeyPressedProc = BiosKeyPressed;
  ReadKeyProc = BiosReadKey;
  if (VerboseLog != 0) ConWriteLn("RestoreInt9: Re-instating BIOS handler...", 0x0F);
  pc::SetIntVec(0x09, SavedInt9);
}

bool BufKeyPressed() { return KeyHead != KeyTail; }

uint8_t BufReadKey() {
  // Ends only when the handler queues a code, so interrupts must be enabled here.
  while (KeyHead == KeyTail) {}
  pc::DisableInterrupts();
  uint8_t Code = KeyBuffer[KeyTail];
  KeyTail = NextSlot(KeyTail);
  pc::EnableInterrupts();
  return Code;
}

bool BiosKeyPressed() {
  if (PendingBiosCode != 0) return true;
  pc::Regs r;
  r.ah = 0x01;
  pc::Intr(0x16, r);
  return !r.Zero();
}

uint8_t BiosReadKey() {
  if (PendingBiosCode != 0) {
    uint8_t Code = PendingBiosCode;
    PendingBiosCode = 0;
    return Code;
  }
  pc::Regs r;
  r.ah = 0x00;
  pc::Intr(0x16, r);
  if (r.al != 0) return r.al;
  if (r.ah == 0) return 3;  // Ctrl-Break
  // A key without a character takes two calls: Up gives 0 first, then its scan code 0x48 from
  // PendingBiosCode.
  PendingBiosCode = r.ah;
  return 0;
}
