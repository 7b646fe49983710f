/*
 * Finds the card from the ULTRASND variable, brings it up and links an exit procedure that shuts
 * it down. GusModStart first puts the register layer, player and song at their starting values,
 * then GUS_SetIRQ parses the port and IRQ, probes card memory, resets the chip, opens the heap and
 * installs the interrupt. A GUSBase of 0 means no usable card: the failure paths set it, and both
 * InitPlayer and the shutdown steps depend on it.
 */
#include "ultrasound/gus_setup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos_services.h"
#include "platform/rtl/runtime.h"
#include "player/gus_irq.h"
#include "player/player_timer.h"
#include "song/mod_record.h"
#include "ultrasound/gf1_registers.h"
#include "ultrasound/gus_heap.h"
#include "util/console_out.h"

namespace {

constexpr uint8_t LogAttr = 0x0F;
constexpr size_t FieldChars = 20;

pc::ExitProcedure SavedExitProc = nullptr;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
uint16_t DigitValue(char c) {
  if (c <= '9') return uint16_t(c - '0');
  // The mask folds lower case into upper, so 'f' and 'F' both give 15. The caller must already
  // have checked the digit.
  return uint16_t((c & 0xDF) - 'A' + 10);
}

// Blanks, an optional sign, then decimal digits or $ and hexadecimal digits, and nothing
// after; the value keeps its low 16 bits.
std::optional<uint16_t> ReadNumber(std::string_view S) {
  size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  bool Negative = false;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) Negative = S[i++] == '-';
  unsigned Base = 10;
  if (i < S.size() && S[i] == '$') {
    Base = 16;
    ++i;
  }
  // Blanks, a sign or a $ with no digit after them are not a number.
  if (i == S.size()) return std::nullopt;
  uint16_t Value = 0;
  for (; i < S.size(); ++i) {
    const char c = S[i];
    const bool Ok = Base == 16 ? IsHexDigit(c) : (c >= '0' && c <= '9');
    if (!Ok) return std::nullopt;
    // The cast drops anything above 16 bits, so 65537 reads as 1.
    Value = uint16_t(Value * Base + DigitValue(c));
  }
  return Negative ? uint16_t(-Value) : Value;
}

std::optional<uint16_t> ReadPort(std::string_view S) {
  if (S.empty()) return std::nullopt;
  // Checking every character first refuses the blanks, signs and $ that ReadNumber would accept. A
  // field of 220 is then read as $220, which is 544.
  for (char c : S) {
    if (!IsHexDigit(c)) return std::nullopt;
  }
  return ReadNumber("$" + std::string(S));
}

// The lines the card can signal on.
bool CardCanSignal(uint16_t Irq) {
  return Irq == 2 || Irq == 3 || Irq == 5 || Irq == 7 || Irq == 11 || Irq == 12 || Irq == 15;
}

std::string HexNoLeadingZeros(uint16_t W) {
  std::string S = HexWord(W);
  while (S.size() > 1 && S[0] == '0') S.erase(0, 1);
  return S;
}

void GusModExit() {
  pc::ExitProc = SavedExitProc;
  if (GUSBase == 0) return;
  DonePlayer();
  // Disposal can add freed blocks to the free list, so it must run before GUS_HeapDone releases
  // that table.
  DisposeMod(CurrentMod);
  GUS_HeapDone();
  GUS_RemoveIRQ();
  GUS_Reset();
}

}  // namespace

void GUS_SetIRQ() {
  const std::string Value = pc::GetEnv("ULTRASND");
  if (Value.empty()) {
    ConWriteLn("No ULTRASND environment variable settings were found.", LogAttr);
    ConWriteLn("The ULTRASND environment variable must be set in order for this", LogAttr);
    ConWriteLn("program to determine the UltraSound's IRQ setting.", LogAttr);
    GUS_SetPorts(0);
    return;
  }
  std::string Field[5];
  std::string_view Rest = Value;
  // For 220,1,1,11,7 the port is Field[0] and the IRQ is Field[3], here 11. Fields that are absent
  // stay empty and fail the number checks below.
  for (std::string& F : Field) {
    const size_t Comma = Rest.find(',');
    const std::string_view Run = Rest.substr(0, Comma);
    F = std::string(Run.substr(0, FieldChars));
    Rest.remove_prefix(Comma == std::string_view::npos ? Rest.size() : Comma + 1);
  }
  const std::optional<uint16_t> Port = ReadPort(Field[0]);
  std::optional<uint16_t> Irq;
  if (Port) {
    // The ports are set before the IRQ is checked; the error path below puts them back to 0.
    GUS_SetPorts(*Port);
    Irq = ReadNumber(Field[3]);
    if (Irq) GUSIrq = *Irq;
  }
  if (!Port || !Irq || !CardCanSignal(*Irq)) {
    ConWriteLn("Error in ULTRASND environment settings.", LogAttr);
    ConWriteLn("Check the settings in your AUTOEXEC.BAT file.", LogAttr);
    GUS_SetPorts(0);
    return;
  }
  if (GUS_ProbeDRAM() == 0) {
    GUS_SetPorts(0);
    return;
  }
  ConWriteLn("UltraSound with " + NumToStr(GUS_DRAMSize()) + "K detected at address " +
                 HexNoLeadingZeros(GUSBase) + "h, IRQ " + NumToStr(GUSIrq) + ".",
             LogAttr);
  GUS_Reset();
  // Measuring the size writes into card memory, so it belongs here, before blocks are handed out.
  GUS_HeapInit(GUS_DRAMSize());
  // GUS_Reset left ActiveVoices at 31 and wrote 0x1F; this writes the same count with the top two
  // bits set, 0xDF.
  GUS_SetActiveVoices(ActiveVoices);
  GUS_InstallIRQ(uint8_t(GUSIrq));
  if (VerboseLog) {
    ConWriteLn("GUS_SetIRQ: UltraSound enabled for IRQ " + NumToStr(GUSIrq) + ".", LogAttr);
    ConWriteLn("GUS_MemAvail = " + NumToStr(GUS_MemAvail), LogAttr);
    ConWriteLn("GUS_MaxAvail = " + NumToStr(GUS_MaxAvail()), LogAttr);
  }
}

void GusModStart() {
  GusRegistersStart();
  PlayerStart();
  ChannelCount = 0;
  CurrentMod = pc::kNull;
  // Must follow GusRegistersStart, which would set the ports found here back to 0.
  GUS_SetIRQ();
  if (GUSBase != 0) InitPlayer();
  SavedExitProc = pc::ExitProc;
  // Linked even without a card; GusModExit then only restores the previous procedure and returns.
  pc::ExitProc = GusModExit;
}
