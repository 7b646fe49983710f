#include "platform/core/cpu.h"

#include <array>
#include <map>
#include <string_view>
#include <unordered_map>

#include "platform/core/clock.h"
#include "platform/core/cost_table.h"

namespace pc {

namespace {

constexpr uint32_t kIF = detail::kInterruptFlag;
constexpr uint32_t kAlignmentCheck = 0x40000;
constexpr uint16_t kProgramCodeSeg = 0x0800;

struct CpuState {
  CpuClass cls = CpuClass::k80486;
  std::unordered_map<uint32_t, NativeCode> code;  // by seg << 16 | off
  // The last code found at each of a few addresses: a thousand interrupts a second go to
  // the same three or four handlers.
  struct Recent {
    uint32_t key = 0;
    NativeCode fn = nullptr;
  };
  std::array<Recent, 8> recent{};  // by the top 3 bits of a hash of the address
  std::map<NativeCode, FarPtr> program_code;
  uint16_t next_program_off = 0x0010;
};

CpuState& C() {
  static CpuState c;
  return c;
}

uint32_t Key(FarPtr p) { return uint32_t(p.seg) << 16 | p.off; }

Time ServiceCost(uint8_t n) {
  switch (n) {
    case 0x10:
      return cost::kBiosVideoCall;
    case 0x21:
      return cost::kDosCall;
    case 0x67:
      return cost::kEmsCall;
    default:
      return cost::kBiosCall;
  }
}

// Runs code with the flags saved and the interrupt flag clear, as INT and PUSHF/CALL do.
void RunAsInterrupt(FarPtr at, Regs& r) {
  NativeCode fn = CodeAt(at);
  if (!fn) return;
  uint32_t saved = detail::g_flags;
  detail::g_flags &= ~kIF;
  fn(r);
  detail::g_flags = (detail::g_flags & ~kIF) | (saved & kIF);
  ClockInterruptFlagChanged(InterruptsEnabled());
}

}  // namespace

namespace detail {
uint32_t g_flags = 0x0002 | kInterruptFlag;
int g_handler_depth = 0;
}  // namespace detail

void SetCpuClass(CpuClass c) { C().cls = c; }
CpuClass GetCpuClass() { return C().cls; }

uint32_t ReadFlags() { return detail::g_flags; }

void WriteFlags(uint32_t value) {
  uint32_t v = (value & 0x0003FFD7) | 0x0002;  // the defined bits of a real-mode EFLAGS
  switch (C().cls) {
    case CpuClass::k8086:
    case CpuClass::k8088:
      v = (v & 0x0FFF) | 0xF000;
      break;  // bits 12-15 wired to 1
    case CpuClass::k80286:
      v &= 0x0FFF;
      break;  // bits 12-15 held at 0 in real mode
    case CpuClass::k80386:
      v &= 0x7FFF;
      break;  // no alignment-check bit
    case CpuClass::k80486:
      v = (v & 0x7FFF) | (value & kAlignmentCheck);
      break;
  }
  detail::g_flags = v;
  ClockInterruptFlagChanged(InterruptsEnabled());
}

int PrefetchQueueBytes() { return C().cls == CpuClass::k8086 ? 6 : 4; }

void PlaceCode(FarPtr at, NativeCode fn) {
  C().code[Key(at)] = fn;
  C().recent.fill({});
}

FarPtr CodeAddress(NativeCode fn) {
  auto& c = C();
  auto it = c.program_code.find(fn);
  if (it != c.program_code.end()) return it->second;
  FarPtr at{c.next_program_off, kProgramCodeSeg};
  c.next_program_off = uint16_t(c.next_program_off + 0x10);
  c.program_code.emplace(fn, at);
  PlaceCode(at, fn);
  return at;
}

NativeCode CodeAt(FarPtr at) {
  auto& c = C();
  uint32_t key = Key(at);
  // Program code sits 16 bytes apart: a multiplicative hash spreads it over the slots.
  auto& recent = c.recent[(key * 2654435761u) >> 29];
  if (recent.fn && recent.key == key) return recent.fn;
  auto it = c.code.find(key);
  if (it == c.code.end()) return nullptr;
  recent = {key, it->second};
  return it->second;
}

void ClearCode() {
  C().code.clear();
  C().recent.fill({});
  C().program_code.clear();
  C().next_program_off = 0x0010;
}

FarPtr GetVector(uint8_t n) { return At<FarPtr>(FarPtr{uint16_t(n * 4), 0}); }
void SetVector(uint8_t n, FarPtr handler) { At<FarPtr>(FarPtr{uint16_t(n * 4), 0}) = handler; }

void Intr(uint8_t n, Regs& r) {
  Spend(ServiceCost(n));
  RunAsInterrupt(GetVector(n), r);
}

void CallAsInterrupt(FarPtr handler) {
  Regs r;
  RunAsInterrupt(handler, r);
}

void CallAsInterrupt(FarPtr handler, Regs& r) { RunAsInterrupt(handler, r); }

void DeliverHardwareInterrupt(uint8_t vector) {
  Regs r;
  ++detail::g_handler_depth;
  RunAsInterrupt(GetVector(vector), r);
  --detail::g_handler_depth;
}

namespace {

uint32_t Fnv1a(std::string_view text) {
  uint32_t h = 2166136261u;
  for (char ch : text) h = (h ^ uint8_t(ch)) * 16777619u;
  return h;
}

uint16_t CodeSegment(const char* file) {
  std::string_view path(file);
  auto slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return uint16_t(0x1000 + (Fnv1a(path) % 0x7000));
}

}  // namespace

FarPtr SourceAddress(const char* file, unsigned line) {
  return FarPtr{uint16_t(line), CodeSegment(file)};
}

// A function's calls lie 16 bytes apart from a place its name chooses.
FarPtr CallAddress(const char* file, std::string_view function, unsigned order) {
  return FarPtr{uint16_t((Fnv1a(function) % 0x0F00) * 16 + order * 16), CodeSegment(file)};
}

void ResetCpu() {
  detail::g_flags = 0x0002 | kIF;
  detail::g_handler_depth = 0;
  WriteFlags(detail::g_flags);
}

}  // namespace pc
