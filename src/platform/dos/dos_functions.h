// The INT 21h functions, each a plain function of the caller's registers, and what they share.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/dos/dos_errors.h"

namespace pc::dos {

// Carry set and AX = the DOS error code (a dos::ErrorCode), or carry clear.
inline void Fail(Regs& r, uint16_t code) {
  r.ax = code;
  r.SetCarry(true);
}
inline void Succeed(Regs& r) { r.SetCarry(false); }

// An ASCIIZ string in PC memory, at most max characters.
std::string ReadAsciiz(FarPtr p, size_t max = 255);

constexpr FarPtr kDefaultDta{0x0080, kPspSeg};

// Handles: 3Dh open, 3Eh close, 3Fh read, 40h write, 42h seek.
void ResetHandles();
void OpenHandle(Regs& r);
void CloseHandle(Regs& r);
void ReadHandle(Regs& r);
void WriteHandle(Regs& r);
void SeekHandle(Regs& r);

// Drives, directories and searches: 0Eh, 19h, 1Ah, 2Fh, 3Bh, 47h, 4Eh, 4Fh.
void ResetSearches();
void SelectDisk(Regs& r);
void CurrentDisk(Regs& r);
void SetDta(Regs& r);
void GetDta(Regs& r);
void ChangeDirectory(Regs& r);
void GetCurrentDirectory(Regs& r);
void FindFirstEntry(Regs& r);
void FindNextEntry(Regs& r);

}  // namespace pc::dos
