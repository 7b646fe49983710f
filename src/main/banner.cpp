/*
 * Writes centred status texts straight into text-screen memory and, from the timer tick, cycles
 * the banner through them. BannerHandler counts BannerTicks and picks the text by the range the
 * count is in.
 */
#include "main/banner.h"

#include "platform/bios/bios_text.h"
#include "platform/core/memory.h"

int32_t BannerTicks = 0;

namespace {

constexpr uint16_t StatusRowOffset = 0x0F00;  // row 25 of the text screen
constexpr uint8_t BannerAttr = 0x4F;

void PutCell(uint16_t Offset, char Ch, uint8_t Attr) {
  pc::PutCell(pc::FarPtr{Offset, pc::kTextSeg}, uint16_t(Attr << 8 | uint8_t(Ch)));
}

}  // namespace

void BannerStart() { BannerTicks = 0; }

void StatusLine(uint8_t Attr, std::string_view S) {
  // Clipping first keeps 80 - S.size() from wrapping below zero.
  S = S.substr(0, 80);
  for (uint16_t i = 0; i < 80; ++i) PutCell(uint16_t(StatusRowOffset + i * 2), ' ', Attr);
  // An even byte offset: an odd remainder leaves the extra blank on the right.
  uint16_t Start = uint16_t(StatusRowOffset + ((80 - S.size()) & 0xFE));
  // "Better." has 7 characters: 73 & 0xFE is 72, so it starts in column 36, counted from 0.
  for (size_t i = 0; i < S.size(); ++i) PutCell(uint16_t(Start + i * 2), S[i], Attr);
}

void BannerHandler(pc::Regs&) {
  BannerTicks = BannerTicks + 1;
  if (BannerTicks > 369) BannerTicks = 0;
  int32_t T = BannerTicks;
  if (T >= 18 && T <= 81) {
    StatusLine(BannerAttr, "Quorvelant");
  } else if (T >= 82 && T <= 117) {
    StatusLine(BannerAttr, "Big...");
  } else if (T >= 118 && T <= 153) {
    StatusLine(BannerAttr, "Gooey...");
  } else if (T >= 154 && T <= 189) {
    StatusLine(BannerAttr, "Better.");
  } else if (T == 190) {
    // Blanks the row once; from 191 through 17 of the next cycle the handler leaves it alone.
    StatusLine(BannerAttr, " ");
  }
}
