/*
 * Tests the GF1 sound card mostly through its I/O ports, as a player would program it: memory,
 * voice registers, frame rate and the wavetable interrupt. Each test boots its own card, selects a
 * voice and a register, and writes or reads the data ports. Some results are also compared with
 * the card object from TheGf1, which is null on a PC without the card. Emulated time moves through
 * WaitUntil, and RenderToNow brings the output up to it. The last test works on a bare Gf1Voice
 * without booting a PC.
 */
#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/machine.h"
#include "platform/core/ports.h"
#include "platform/devices/gf1/gf1.h"
#include "platform/devices/gf1/gf1_mixer.h"
#include "platform/gf1_test_card.h"

namespace {

using namespace gf1test;

pc::MachineSettings Card(uint16_t kb, uint16_t port = 0x220) {
  pc::MachineSettings s;
  s.gf1_kb = kb;
  s.gf1_port = port;
  return s;
}

TEST(Gf1Card, AnswersOnlyAtItsBase) {
  pc::Boot(Card(1024, 0x240));
  // Port base + 103h selects a register, here 43h, the low word of the memory address. The word
  // goes to base + 104h, and base + 107h then reads or writes the memory byte at that address.
  pc::OutB(0x240 + 0x103, 0x43);
  pc::OutW(0x240 + 0x104, 0x0000);
  pc::OutB(0x240 + 0x107, 0xAA);
  EXPECT_EQ(pc::InB(0x240 + 0x107), 0xAA);
  EXPECT_EQ(Peek(0), 0xFF);  // nothing at 220h
  EXPECT_EQ(pc::InB(0x220 + 0x105), 0xFF);

  pc::MachineSettings none;
  none.gf1 = false;
  pc::Boot(none);
  EXPECT_EQ(pc::TheGf1(), nullptr);
  EXPECT_EQ(pc::InB(0x220 + 0x107), 0xFF);
}

TEST(Gf1Card, MemoryAboveTheInstalledSizeReadsZeroAndDropsWrites) {
  for (uint16_t kb : {256, 512, 768, 1024}) {
    pc::Boot(Card(kb));
    // This is the first address past the installed memory: 40000h for 256 KB. With 1024 KB it is
    // 100000h, beyond the card's 20 address bits, so the checks for missing memory are skipped
    // there.
    uint32_t top = uint32_t(kb) * 1024;
    Poke(top - 1, 0x5A);
    Poke(top % 0x100000, 0xA5);  // wraps to 0 on a full card
    EXPECT_EQ(Peek(top - 1), 0x5A) << kb;
    if (kb < 1024) {
      EXPECT_EQ(Peek(top), 0x00) << kb;
      EXPECT_EQ(pc::TheGf1()->Memory(top), 0x00) << kb;
    }
  }
}

TEST(Gf1Card, AddressRegistersKeepTheirLayout) {
  // Loop addresses ignore bits 4-0 of their low words and keep bit 5 up; the position keeps
  // them all; only bits 12-0 of the high words exist.
  struct Case {
    // A register is read back under its write number plus 80h. With bits 4-0 cleared 8A3Fh becomes
    // 8A20h, and with 13 bits kept FFFFh becomes 1FFFh. The voice's field joins both words, so a
    // loop address is stored as 02468A20h.
    const char* name;
    uint8_t high, low;
    uint16_t high_written, low_written, high_read, low_read;
    uint32_t pc::Gf1Voice::*field;
  } cases[] = {
      {"loop start", 0x02, 0x03, 0x0246, 0x8A3F, 0x0246, 0x8A20, &pc::Gf1Voice::start},
      {"loop end", 0x04, 0x05, 0x0246, 0x8A3F, 0x0246, 0x8A20, &pc::Gf1Voice::end},
      {"position", 0x0A, 0x0B, 0xFFFF, 0x8A05, 0x1FFF, 0x8A05, &pc::Gf1Voice::position},
  };
  for (const Case& c : cases) {
    pc::Boot(Card(1024));
    Voice(5);
    Reg16(c.high, c.high_written);
    Reg16(c.low, c.low_written);
    EXPECT_EQ(Read16(uint8_t(c.high | 0x80)), c.high_read) << c.name;
    EXPECT_EQ(Read16(uint8_t(c.low | 0x80)), c.low_read) << c.name;
    const pc::Gf1Voice& v = pc::TheGf1()->Voice(5);
    EXPECT_EQ(v.*c.field, uint32_t(c.high_read) << 16 | c.low_read) << c.name;
    Voice(6);
    EXPECT_EQ(Read16(uint8_t(c.high | 0x80)), 0x0000) << c.name;  // per voice
  }
}

// A word through the data port sets a register as its two bytes do, low then high, for
// every register: word ones, read numbers (which take no writes) and byte ones.
TEST(Gf1Card, AWordWriteIsItsTwoByteWrites) {
  struct Case {
    uint8_t reg, read_reg;
    uint16_t value;
  } cases[] = {{0x01, 0x81, 0x1234}, {0x02, 0x82, 0xF0F0}, {0x03, 0x83, 0x8A5F},
               {0x04, 0x84, 0x2468}, {0x05, 0x85, 0xFFFF}, {0x09, 0x89, 0xE800},
               {0x0A, 0x8A, 0xFFFF}, {0x0B, 0x8B, 0x1357}, {0x8A, 0x8A, 0x0F0F},
               {0x0C, 0x8C, 0x0A07}, {0x06, 0x86, 0x3F12}};
  for (const Case& c : cases) {
    pc::Boot(Card(1024));
    uint16_t read[2];
    for (uint8_t v = 0; v < 2; ++v) {
      Voice(v);
      pc::OutB(P + 0x103, c.reg);
      // Voice 0 takes the value as one word and voice 1 as two bytes, low at base + 104h and then
      // high at base + 105h. The test compares the two voices and not a fixed value, so it does
      // not tell whether the value itself is right.
      if (v == 0) {
        pc::OutW(P + 0x104, c.value);
      } else {
        pc::OutB(P + 0x104, uint8_t(c.value));
        pc::OutB(P + 0x105, uint8_t(c.value >> 8));
      }
      read[v] = c.read_reg == 0x8C || c.read_reg == 0x86 ? Read8(c.read_reg) : Read16(c.read_reg);
    }
    EXPECT_EQ(read[0], read[1]) << std::hex << int(c.reg);
  }
}

TEST(Gf1Card, PowersOnSilentAndActiveVoicesAreHeldWithin14To32) {
  pc::Boot(Card(1024));
  pc::Gf1Card& card = *pc::TheGf1();
  EXPECT_EQ(card.ResetRegister(), 0);
  EXPECT_EQ(card.ActiveVoices(), 14u);
  EXPECT_TRUE(card.MixControl() & 0x02);
  for (unsigned v = 0; v < 32; ++v) {
    EXPECT_FALSE(card.Voice(v).Running());
    EXPECT_EQ(card.Voice(v).volume, 0);
  }
  // The low five bits hold the number of voices less one, and the card raises anything below 14.
  // D3h gives 19 + 1 = 20, while C0h would give 1 and becomes 14, so register 8Eh then reads 13
  // and not the 0 that was written.
  struct {
    uint8_t value;
    unsigned voices;
  } cases[] = {{0xC0, 14}, {0xCD, 14}, {0xD3, 20}, {0xDF, 32}, {0x1F, 32}};
  for (auto c : cases) {
    Reg8(0x0E, c.value);
    EXPECT_EQ(card.ActiveVoices(), c.voices) << int(c.value);
    EXPECT_EQ(Read8(0x8E) & 0x1F, c.voices - 1);
  }
}

TEST(Gf1Card, RendersExactly617400OverVoicesFramesPerSecond) {
  for (unsigned voices : {14u, 32u}) {
    pc::Boot(Card(1024));
    Capture cap;
    pc::TheGf1()->SetSink(&cap);
    RunChip(voices);
    // Frames from the setup are dropped, so that the count covers just the four seconds from
    // start.
    cap.Clear();
    pc::Time start = pc::Now();
    pc::WaitUntil(start + pc::Seconds(4));
    pc::TheGf1()->RenderToNow();
    // At 14 voices the card makes 617400 / 14 = 44100 frames a second, 176400 in all; at 32 voices
    // it makes 77175. One frame either way is allowed, as the span need not begin on a frame.
    EXPECT_NEAR(double(cap.left.size()), 4 * 617400.0 / voices, 1.0) << voices;
    EXPECT_EQ(cap.voices.back(), voices);
  }
}

// The wavetable interrupt reaches the card's line at the frame that passes the end, and
// 8Fh names the voice once.
pc::Time g_irq_time;
uint8_t g_sources[3];
void CardIrq(pc::Regs&) {
  g_irq_time = pc::Now();
  // Reading 8Fh also takes the reported voice off the list, so the first read must name voice 3
  // and the later ones find nothing.
  for (uint8_t& s : g_sources) s = Read8(0x8F);
  // Interrupt 11 comes through the second controller, so both controllers must be told that it is
  // finished, or later interrupts stay blocked.
  pc::OutB(0xA0, 0x20);
  pc::OutB(0x20, 0x20);
}

TEST(Gf1Card, WavetableIrqArrivesOnItsFrameAndIsClearedThrough8Fh) {
  pc::Boot(Card(1024));
  pc::SetVector(0x73, pc::CodeAddress(CardIrq));
  pc::OutB(0xA1, 0xF7);
  RunChip(32);
  g_irq_time = 0;
  Voice(3);
  Address(0x02, 0x100);
  Address(0x04, 0x10F);
  Address(0x0A, 0x100);
  // A frequency of 0400h moves one sample a frame, so the voice needs 16 frames to run from 100h
  // through 10Fh.
  Reg16(0x01, 0x0400);
  pc::OutB(P + 0x103, 0x00);
  pc::OutB(P + 0x105, 0x20);  // one-shot, IRQ at its end: 16 frames from here
  pc::Time started = pc::Now();
  pc::WaitUntil(started + pc::Seconds(0.01));
  // The interrupt time is turned into frames at 617400 / 32 = 19293.75 a second. A frame may
  // already be under way when the voice starts, so slightly more than 15 frames can pass as well
  // as 16.
  double frames = pc::ToSeconds(g_irq_time - started) * 617400 / 32;
  EXPECT_GE(frames, 15.0);
  EXPECT_LE(frames, 16.1);
  // A clear bit 7 reports a wavetable interrupt, and the low bits give the voice. E0h has bits 7
  // and 6 both set, which means nothing is waiting.
  EXPECT_EQ(g_sources[0], 0x60 | 3);
  EXPECT_EQ(g_sources[1], 0xE0);
  EXPECT_EQ(pc::InB(P + 6) & 0x20, 0);
}

}  // namespace

namespace {

// The card's quick test of whether a voice reaches its boundary within so many frames
// answers as the count of frames to it does, on both sides of the boundary.
TEST(Gf1Mixer, PassingTheBoundaryWithinFramesAgreesWithTheFramesToIt) {
  // Positions count 1/512 of a sample, and a frame moves half the frequency value: 0400h gives 512
  // and 0A30h gives 1304. Going up, the end sample is played through, so the boundary lies at
  // 1401h << 9; going down, it is the start itself.
  struct Case {
    const char* what;
    uint8_t control, ramp_control;
    uint32_t start, end, position;
    uint16_t frequency;
  } cases[] = {
      {"up, short of the end", 0x00, 0x03, 0x1000 << 9, 0x1400 << 9, 0x1010 << 9, 0x0C00},
      {"up, a fraction before the end", 0x00, 0x03, 0x1000 << 9, 0x1400 << 9, (0x1401 << 9) - 3,
       0x0400},
      {"up, whole steps before the end", 0x00, 0x03, 0x1000 << 9, 0x1400 << 9,
       (0x1401 << 9) - 3 * 512, 0x0400},
      {"up, at the end", 0x00, 0x03, 0x1000 << 9, 0x1400 << 9, 0x1401 << 9, 0x0400},
      {"up, past the end, rollover", 0x00, 0x07, 0x1000 << 9, 0x1400 << 9, 0x1500 << 9, 0x0400},
      {"up, standing still", 0x00, 0x03, 0x1000 << 9, 0x1400 << 9, 0x1010 << 9, 0x0000},
      {"down, above the start", 0x40, 0x03, 0x1000 << 9, 0x1400 << 9, 0x1200 << 9, 0x0A30},
      {"down, whole steps above the start", 0x40, 0x03, 0x1000 << 9, 0x1400 << 9,
       (0x1000 << 9) + 3 * 1304, 0x0A30},
      {"down, at the start", 0x40, 0x03, 0x1000 << 9, 0x1400 << 9, 0x1000 << 9, 0x0A30},
      {"down, below the start", 0x40, 0x03, 0x1000 << 9, 0x1400 << 9, 0x0F00 << 9, 0x0A30},
      {"down, below the start, rollover", 0x40, 0x07, 0x1000 << 9, 0x1400 << 9, 0x0F00 << 9,
       0x0A30},
  };
  for (const Case& c : cases) {
    pc::Gf1Voice v;
    v.control = c.control;
    v.ramp_control = c.ramp_control;
    v.start = c.start;
    v.end = c.end;
    v.position = c.position;
    v.frequency = c.frequency;
    uint64_t to = pc::Gf1FramesToBoundary(v);
    // The counts lie around the exact answer, with a huge one to bring out overflow. A voice that
    // does not reach its boundary gives the largest 64-bit value, where to + 1 would wrap to 0, so
    // 5000 and 5001 are tried instead.
    for (uint64_t frames :
         {uint64_t(0), uint64_t(1), uint64_t(2), to == ~uint64_t(0) ? 5000 : to - 1, to,
          to == ~uint64_t(0) ? 5001 : to + 1, uint64_t(1) << 40}) {
      EXPECT_EQ(pc::Gf1PassesBoundaryWithin(v, frames), to <= frames)
          << c.what << ", " << frames << " frames";
    }
  }
}

}  // namespace
