// The PC's 1 MiB of real-mode memory and far pointers into it.
#pragma once

#include <cstdint>
#include <cstring>

namespace pc {

// A real-mode far pointer as it is stored in memory: offset word first.
struct __attribute__((packed)) FarPtr {
  uint16_t off = 0;
  uint16_t seg = 0;

  constexpr uint32_t Linear() const { return ((uint32_t(seg) << 4) + off) & 0xFFFFF; }
  constexpr bool IsNull() const { return off == 0 && seg == 0; }
  friend constexpr bool operator==(FarPtr a, FarPtr b) { return a.off == b.off && a.seg == b.seg; }
  // The pointer moved by n bytes within its segment's reach, normalised.
  constexpr FarPtr operator+(uint32_t n) const;
};
static_assert(sizeof(FarPtr) == 4);

constexpr FarPtr kNull{};
constexpr uint32_t kMemorySize = 0x100000;

// Memory map.
constexpr uint16_t kBiosDataSeg = 0x0040;
constexpr uint16_t kVgaGraphicsSeg = 0xA000;
constexpr uint16_t kTextSeg = 0xB800;
constexpr uint16_t kEmsFrameSeg = 0xD000;
constexpr uint16_t kBiosRomSeg = 0xF000;

// The whole memory; bytes past 1 MiB are slack so a record at the top never leaves the array.
namespace detail {
extern uint8_t* g_memory;
}
inline uint8_t* MemoryBase() { return detail::g_memory; }
void ClearMemory();

inline uint8_t* LinearPtr(uint32_t linear) { return MemoryBase() + (linear & 0xFFFFF); }
inline uint8_t* Ptr(FarPtr p) { return LinearPtr(p.Linear()); }

// A normalised far pointer (offset below 16) to a linear address.
constexpr FarPtr MakeFar(uint32_t linear) {
  return FarPtr{uint16_t(linear & 0xF), uint16_t((linear >> 4) & 0xFFFF)};
}

constexpr FarPtr FarPtr::operator+(uint32_t n) const { return MakeFar(Linear() + n); }

// A typed view of a record in memory. Records are packed, so any address will do.
template <class T>
T& At(FarPtr p) {
  return *reinterpret_cast<T*>(Ptr(p));
}

inline uint8_t PeekB(FarPtr p) { return *Ptr(p); }
inline void PokeB(FarPtr p, uint8_t v) { *Ptr(p) = v; }
inline uint16_t PeekW(FarPtr p) {
  uint16_t v;
  std::memcpy(&v, Ptr(p), 2);
  return v;
}
inline void PokeW(FarPtr p, uint16_t v) { std::memcpy(Ptr(p), &v, 2); }
inline uint32_t PeekD(FarPtr p) {
  uint32_t v;
  std::memcpy(&v, Ptr(p), 4);
  return v;
}
inline void PokeD(FarPtr p, uint32_t v) { std::memcpy(Ptr(p), &v, 4); }

}  // namespace pc
