/*
 * Provides the BIOS keyboard in two halves: interrupt 09h turns scan bytes into key words in a
 * ring buffer, and interrupt 16h hands those words to the program. The buffer, its head and tail,
 * and the shift, lock and prefix flags lie in the BIOS data area, where both halves find them. A
 * prefix and the byte after it come in separate interrupts, so the prefix flags carry the meaning
 * from one to the next.
 */
#include "platform/bios/bios_data.h"
#include "platform/bios/bios_keys.h"
#include "platform/bios/bios_services.h"
#include "platform/core/clock.h"
#include "platform/core/cpu.h"
#include "platform/core/ports.h"

namespace pc {

namespace {

constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08;
constexpr uint8_t kScrollLock = 0x10, kNumLock = 0x20, kCapsLock = 0x40, kInsert = 0x80;
constexpr uint8_t kE1Prefix = 0x01, kE0Prefix = 0x02;

// Slots are two bytes wide, and the slot after the last is the first again. With a buffer from 1Eh
// to 3Eh, 3Ch is followed by 1Eh.
uint16_t Next(uint16_t slot) {
  slot = uint16_t(slot + 2);
  return slot >= bda::Word(bda::kKeyBufferEnd) ? bda::Word(bda::kKeyBufferStart) : slot;
}

// Equal offsets mean empty, so Enqueue must leave one slot unused, or a full buffer would look the
// same.
bool BufferEmpty() { return bda::Word(bda::kKeyHead) == bda::Word(bda::kKeyTail); }

void Enqueue(uint16_t key) {
  uint16_t tail = bda::Word(bda::kKeyTail);
  uint16_t next = Next(tail);
  if (next == bda::Word(bda::kKeyHead)) return;  // full: the key is lost
  // The word is stored before the tail moves, so a reader that sees the new tail finds the key in
  // place.
  bda::SetWord(tail, key);
  bda::SetWord(bda::kKeyTail, next);
}

uint8_t ModifierBit(uint8_t scan) {
  switch (scan) {
    case 0x2A:
      return kLeftShift;
    case 0x36:
      return kRightShift;
    case 0x1D:
      return kCtrl;
    case 0x38:
      return kAlt;
    default:
      return 0;
  }
}

uint8_t LockBit(uint8_t scan) {
  switch (scan) {
    case 0x3A:
      return kCapsLock;
    case 0x45:
      return kNumLock;
    case 0x46:
      return kScrollLock;
    default:
      return 0;
  }
}

void CtrlBreak() {
  // Waiting keys are dropped first, which also makes room for the zero word queued below.
  bda::SetWord(bda::kKeyHead, bda::Word(bda::kKeyBufferStart));
  bda::SetWord(bda::kKeyTail, bda::Word(bda::kKeyBufferStart));
  bda::SetByte(bda::kBreakFlag, 0x80);
  Enqueue(0x0000);
  CallAsInterrupt(GetVector(0x1B));
}

// The key word for a make code with the shift state in force; 0 when none.
uint16_t Translate(uint8_t scan, bool grey, uint8_t flags) {
  // The table has no entry from this code on, so the check guards the index.
  if (scan >= kScanKeyCount) return 0;
  const ScanKey& k = kScanKeys[scan];
  bool shift = flags & (kLeftShift | kRightShift);
  // Alt outranks Ctrl, and Ctrl outranks the shifts and locks.
  if (flags & kAlt) return grey ? 0 : k.alt;
  if (flags & kCtrl) return k.ctrl;
  if (grey) return k.normal;
  // Shift reverses Num Lock: digits come when exactly one of the two is on. Grey keys have
  // returned above, so Num Lock does not affect them.
  if (IsKeypadDigitKey(scan)) return (bool(flags & kNumLock) != shift) ? k.shift : k.normal;
  if (IsLetterKey(scan) && (flags & kCapsLock)) shift = !shift;
  return shift ? k.shift : k.normal;
}

// IRQ 1: one scan byte from port 60h into the key buffer, then the end-of-interrupt.
void KeyboardInterrupt(Regs&) {
  uint8_t byte = InB(0x60);
  uint8_t flags3 = bda::Byte(bda::kKeyboardFlags3);
  if (byte == 0xE0 || byte == 0xE1) {
    bda::SetByte(bda::kKeyboardFlags3, uint8_t(flags3 | (byte == 0xE0 ? kE0Prefix : kE1Prefix)));
    // This path returns early and needs its own end-of-interrupt, or the controller would hold
    // back further keyboard interrupts.
    OutB(0x20, 0x20);
    return;
  }
  // The E0h prefix counts for one byte only, so it is cleared in memory at once, while flags3
  // keeps the old value for the tests below.
  bda::SetByte(bda::kKeyboardFlags3, uint8_t(flags3 & ~kE0Prefix));
  bool grey = flags3 & kE0Prefix;
  // Bit 7 marks a release and the rest is the key: 9Eh is the release of 1Eh.
  bool release = byte & 0x80;
  uint8_t scan = byte & 0x7F;
  uint8_t flags = bda::Byte(bda::kShiftFlags);
  uint8_t held = bda::Byte(bda::kShiftFlags2);

  // This test comes first because 1Dh and 45h would otherwise count as Ctrl and Num Lock. Scan
  // 45h, pressed or released, ends the swallowing.
  if (flags3 & kE1Prefix) {
    // Pause sends E1 1D 45 E1 9D C5: the bytes after each E1 are swallowed.
    if (scan == 0x45)
      bda::SetByte(bda::kKeyboardFlags3, uint8_t(flags3 & ~(kE0Prefix | kE1Prefix)));
  } else if (grey && (scan == 0x2A || scan == 0x36)) {
    // The shifts a keyboard sends around grey keys.
  } else if (uint8_t bit = ModifierBit(scan)) {
    bda::SetByte(bda::kShiftFlags, release ? uint8_t(flags & ~bit) : uint8_t(flags | bit));
  } else if (scan == 0x46 && (flags & kCtrl)) {
    if (!release) CtrlBreak();
  } else if (uint8_t lock = LockBit(scan)) {
    if (release) {
      bda::SetByte(bda::kShiftFlags2, uint8_t(held & ~lock));
    } else if (!(held & lock)) {
      // The held bit lets a lock toggle once per press, as a key kept down sends its make code
      // again and again.
      bda::SetByte(bda::kShiftFlags2, uint8_t(held | lock));
      bda::SetByte(bda::kShiftFlags, uint8_t(flags ^ lock));
    }
  } else if (!release) {
    uint16_t key = Translate(scan, grey, flags);
    if (key == 0x5200) {  // Ins toggles the insert state once per press, and is a key as well
      if (!(held & kInsert)) bda::SetByte(bda::kShiftFlags, uint8_t(flags ^ kInsert));
      bda::SetByte(bda::kShiftFlags2, uint8_t(held | kInsert));
    }
    if (key) Enqueue(key);
  } else if (scan == 0x52) {
    bda::SetByte(bda::kShiftFlags2, uint8_t(held & ~kInsert));
  }
  OutB(0x20, 0x20);
}

void KeyboardServices(Regs& r) {
  switch (r.ah) {
    case 0x00: {
      // Interrupts on while waiting, so the keyboard interrupt can fill the buffer.
      EnableInterrupts();
      while (BufferEmpty()) WaitForEvent();
      // The head moves on only after the word is read, so the slot is not free for a new key too
      // early.
      uint16_t head = bda::Word(bda::kKeyHead);
      r.ax = bda::Word(head);
      bda::SetWord(bda::kKeyHead, Next(head));
      break;
    }
    case 0x01:
      // Only looks at the next key: the zero flag set means none is waiting, and the head stays
      // where it is.
      r.SetZero(BufferEmpty());
      if (!BufferEmpty()) r.ax = bda::Word(bda::Word(bda::kKeyHead));
      break;
    case 0x02:
      r.al = bda::Byte(bda::kShiftFlags);
      break;
    default:
      break;
  }
}

}  // namespace

void InstallKeyboardServices() {
  InstallRomHandler(0x09, KeyboardInterrupt);
  InstallRomHandler(0x16, KeyboardServices);
}

}  // namespace pc
