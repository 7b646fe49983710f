// The BIOS data area at 0040:0000: the fields the BIOS, the VGA and the text console share.
#pragma once

#include <cstdint>

#include "platform/core/memory.h"

namespace pc::bda {

constexpr uint16_t kShiftFlags = 0x17;   // 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt, 4-7 locks
constexpr uint16_t kShiftFlags2 = 0x18;  // lock keys held
constexpr uint16_t kKeyHead = 0x1A;      // offsets in segment 0040h of the next key to read
constexpr uint16_t kKeyTail = 0x1C;      // and of the next free slot
constexpr uint16_t kKeyBufferStart = 0x80;
constexpr uint16_t kKeyBufferEnd = 0x82;
constexpr uint16_t kVideoMode = 0x49;
constexpr uint16_t kColumns = 0x4A;
constexpr uint16_t kPageSize = 0x4C;
constexpr uint16_t kPageStart = 0x4E;
constexpr uint16_t kCursorPos = 0x50;    // 8 pages: column byte, row byte
constexpr uint16_t kCursorShape = 0x60;  // end line byte, start line byte
constexpr uint16_t kActivePage = 0x62;
constexpr uint16_t kCrtcPort = 0x63;
constexpr uint16_t kModeControl = 0x65;
constexpr uint16_t kPaletteReg = 0x66;
constexpr uint16_t kTicks = 0x6C;
constexpr uint16_t kMidnight = 0x70;
constexpr uint16_t kBreakFlag = 0x71;
constexpr uint16_t kRowsMinus1 = 0x84;
constexpr uint16_t kCharHeight = 0x85;
constexpr uint16_t kKeyboardFlags3 = 0x96;  // bit 0: E1h prefix seen, bit 1: E0h prefix seen
constexpr uint16_t kWaitFlagPtr = 0x98;     // the byte an event wait sets bit 7 of
constexpr uint16_t kWaitActive = 0xA0;      // bit 0: an event wait is running

constexpr uint16_t kBufferFirst = 0x1E;  // 16 words; one stays free, so 15 keys wait at most
constexpr uint16_t kBufferLast = 0x3E;

constexpr uint32_t kTicksPerDay = 0x1800B0;

inline FarPtr Field(uint16_t off) { return FarPtr{off, kBiosDataSeg}; }
inline uint8_t Byte(uint16_t off) { return PeekB(Field(off)); }
inline void SetByte(uint16_t off, uint8_t v) { PokeB(Field(off), v); }
inline uint16_t Word(uint16_t off) { return PeekW(Field(off)); }
inline void SetWord(uint16_t off, uint16_t v) { PokeW(Field(off), v); }

// The cursor of a display page: column and row from 0.
inline uint8_t CursorCol(uint8_t page = 0) { return Byte(uint16_t(kCursorPos + 2 * (page & 7))); }
inline uint8_t CursorRow(uint8_t page = 0) {
  return Byte(uint16_t(kCursorPos + 2 * (page & 7) + 1));
}
inline void SetCursor(uint8_t col, uint8_t row, uint8_t page = 0) {
  SetByte(uint16_t(kCursorPos + 2 * (page & 7)), col);
  SetByte(uint16_t(kCursorPos + 2 * (page & 7) + 1), row);
}

}  // namespace pc::bda
