/*
 * Turns C++ calls into INT 21h requests: a function fills a Regs, raises the interrupt and reads
 * the answer from the registers. Paths, search records and output text pass through fixed buffers
 * in the PC's memory, because DOS takes segment:offset addresses. Those buffers are shared, so
 * results are copied out before returning. The command line and environment are read straight from
 * the PSP and the segment it names.
 */
#include "platform/dos/dos_services.h"

#include <algorithm>
#include <cstring>

#include "platform/core/cpu.h"
#include "platform/dos/dos_buffers.h"

namespace pc {

namespace {

uint16_t PspSeg() {
  Regs r;
  r.ah = 0x62;
  Intr(0x21, r);
  return r.bx;
}

// Splits the command tail: its length is the byte at PSP:80h, its text starts at 81h. Every byte
// up to and including the space separates, so tabs do too; a tail of " /a  b" gives "/a" and "b".
std::vector<std::string> Parameters() {
  uint16_t psp = PspSeg();
  uint8_t len = PeekB(FarPtr{0x80, psp});
  std::vector<std::string> params;
  std::string word;
  for (uint8_t i = 0; i < len; ++i) {
    char c = char(PeekB(FarPtr{uint16_t(0x81 + i), psp}));
    if (uint8_t(c) <= ' ') {
      if (!word.empty()) params.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) params.push_back(word);
  return params;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

std::string Asciiz(FarPtr p) {
  std::string s;
  for (char c; (c = char(PeekB(p))) != 0; p = p + 1) s += c;
  return s;
}

// The environment's "NAME=value" strings, then the program's path after the empty string.
std::vector<std::string> EnvironmentStrings(uint16_t psp, std::string* program_path) {
  FarPtr p{0, PeekW(FarPtr{0x2C, psp})};
  std::vector<std::string> strings;
  while (PeekB(p) != 0) {
    strings.push_back(Asciiz(p));
    p = p + uint32_t(strings.back().size() + 1);
  }
  // p rests on the zero that ends the list; 3 skips it and the 16-bit count DOS stores before the
  // path.
  if (program_path) *program_path = Asciiz(p + 3);
  return strings;
}

bool FindInEnv(uint16_t psp, std::string_view name, std::string& value) {
  // The "=" keeps "path" from matching PATHEXT. Only the wanted name is upper-cased; stored names
  // are compared as they stand.
  std::string key = Upper(name) + "=";
  for (const std::string& s : EnvironmentStrings(psp, nullptr)) {
    if (s.compare(0, key.size(), key) == 0) {
      value = s.substr(key.size());
      return true;
    }
  }
  return false;
}

uint16_t ErrorOf(const Regs& r) { return r.Carry() ? r.ax : 0; }

}  // namespace

uint16_t ParamCount() { return uint16_t(Parameters().size()); }

std::string ParamStr(uint16_t i) {
  if (i == 0) {
    std::string path;
    EnvironmentStrings(PspSeg(), &path);
    return path;
  }
  std::vector<std::string> params = Parameters();
  return i <= params.size() ? params[i - 1] : std::string();
}

std::string GetEnv(std::string_view name) {
  std::string value;
  FindInEnv(PspSeg(), name, value);
  return value;
}

std::string GetEnvOfPrefix(std::string_view name) {
  std::string value;
  FindInEnv(kPspSeg, name, value);
  return value;
}

bool HasEnv(std::string_view name) {
  std::string value;
  return FindInEnv(PspSeg(), name, value);
}

std::string GetDir(uint8_t drive) {
  char letter;
  if (drive == 0) {
    Regs r;
    r.ah = 0x19;
    Intr(0x21, r);
    letter = char('A' + r.al);
  } else {
    letter = char('A' + drive - 1);
  }
  std::string dir = std::string(1, letter) + ":\\";
  Regs r;
  r.ah = 0x47;
  r.dl = drive;
  r.ds = rtl::kPathBuffer.seg;
  r.si = rtl::kPathBuffer.off;
  Intr(0x21, r);
  // Function 47h leaves out the drive and the leading backslash, so the root comes back empty and
  // gives "C:\". An error yields the root as well.
  if (!r.Carry()) dir += Asciiz(rtl::kPathBuffer);
  return dir;
}

uint16_t SetDrive(char letter) {
  Regs r;
  r.ah = 0x0E;
  r.dl = uint8_t(Upper(std::string_view(&letter, 1))[0] - 'A');
  uint8_t wanted = r.dl;
  Intr(0x21, r);
  // Function 0Eh reports no error, so the drive is read back and compared; 15 is DOS's code for an
  // invalid drive.
  r.ah = 0x19;
  Intr(0x21, r);
  return r.al == wanted ? 0 : 15;
}

uint16_t ChDir(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') {
    // The drive stays switched even when the directory change below then fails.
    if (uint16_t err = SetDrive(path[0])) return err;
    if (path.size() == 2) return 0;
  }
  FarPtr buffer = rtl::PathArgument(path);
  Regs r;
  r.ah = 0x3B;
  r.ds = buffer.seg;
  r.dx = buffer.off;
  Intr(0x21, r);
  return ErrorOf(r);
}

namespace {

void UseSearchDta() {
  Regs r;
  r.ah = 0x1A;
  r.ds = rtl::kDtaBuffer.seg;
  r.dx = rtl::kDtaBuffer.off;
  Intr(0x21, r);
}

}  // namespace

uint16_t FindFirst(std::string_view pattern, uint8_t attr, SearchRec& rec) {
  UseSearchDta();
  FarPtr buffer = rtl::PathArgument(pattern);
  Regs r;
  r.ah = 0x4E;
  r.cx = attr;
  r.ds = buffer.seg;
  r.dx = buffer.off;
  Intr(0x21, r);
  // Copied on failure too, so rec describes an entry only when the result is 0.
  std::memcpy(&rec, Ptr(rtl::kDtaBuffer), sizeof rec);
  return ErrorOf(r);
}

uint16_t FindNext(SearchRec& rec) {
  // DOS keeps its search state in the record's reserved bytes. Putting rec back first lets several
  // searches run interleaved, each with its own rec.
  std::memcpy(Ptr(rtl::kDtaBuffer), &rec, sizeof rec);
  UseSearchDta();
  Regs r;
  r.ah = 0x4F;
  Intr(0x21, r);
  std::memcpy(&rec, Ptr(rtl::kDtaBuffer), sizeof rec);
  return ErrorOf(r);
}

FarPtr GetIntVec(uint8_t n) {
  Regs r;
  r.ah = 0x35;
  r.al = n;
  Intr(0x21, r);
  return FarPtr{r.bx, r.es};
}

void SetIntVec(uint8_t n, FarPtr handler) {
  Regs r;
  r.ah = 0x25;
  r.al = n;
  r.ds = handler.seg;
  r.dx = handler.off;
  Intr(0x21, r);
}

void WriteStdout(std::string_view text) {
  while (!text.empty()) {
    // Longer text goes out in buffer-sized pieces; empty text makes no call.
    size_t n = std::min<size_t>(text.size(), rtl::kTextBufferSize);
    std::memcpy(Ptr(rtl::kTextBuffer), text.data(), n);
    Regs r;
    r.ah = 0x40;
    r.bx = 1;
    r.cx = uint16_t(n);
    r.ds = rtl::kTextBuffer.seg;
    r.dx = rtl::kTextBuffer.off;
    Intr(0x21, r);
    text.remove_prefix(n);
  }
}

}  // namespace pc
