// The GF1's ports, register numbers and control bits, by the hardware's meaning.
#pragma once

#include <cstdint>

namespace pc::gf1 {

// Ports, as offsets from the base port. The card answers in two blocks of 16.
enum Port : uint16_t {
  kMixControlPort = 0x000,      // write: line in and out, microphone, latches
  kIrqStatusPort = 0x006,       // read: which kinds of interrupt are pending
  kVoiceSelectPort = 0x102,     // the voice the voice registers reach
  kRegisterSelectPort = 0x103,  // the register the data ports reach
  kDataLowPort = 0x104,         // a word register whole, or its low byte
  kDataHighPort = 0x105,        // a byte register, or a word register's high byte
  kDramPort = 0x107,            // the card memory byte at the DRAM address
  kPortBlock = 0x100,           // where the second block starts
  kPortBlockSize = 0x010,
};

// Register numbers as written. Voice registers (00h-0Fh) act on the selected voice and
// read back at their number + kReadOffset.
enum Register : uint8_t {
  kVoiceControl = 0x00,  // the voice's run, loop and interrupt bits (VoiceControl)
  kFrequency = 0x01,     // position step a frame: bits 15-10 bytes, 9-1 fraction
  kStartHigh = 0x02,     // loop start: address bits 19-7
  kStartLow = 0x03,      // loop start: address bits 6-0, fraction bits 8-5
  kEndHigh = 0x04,       // loop end, as the start
  kEndLow = 0x05,
  kRampRate = 0x06,      // volume ramp: step (bits 5-0) and how often (bits 7-6)
  kRampStart = 0x07,     // volume ramp: its low bound, top 8 bits of the volume
  kRampEnd = 0x08,       // volume ramp: its high bound
  kVolume = 0x09,        // logarithmic: bits 15-12 exponent, 11-4 mantissa
  kPositionHigh = 0x0A,  // play position: address bits 19-7
  kPositionLow = 0x0B,   // play position: address bits 6-0, fraction bits 8-0
  kPan = 0x0C,           // 0 left, 7 centre, 15 right
  kRampControl = 0x0D,   // the volume ramp's run, loop and interrupt bits (RampControl)
  kActiveVoices = 0x0E,  // bits 4-0: voices - 1
  kIrqSource = 0x0F,     // read only: the voice and kind of a pending interrupt
  kDmaControl = 0x41,
  kDramLow = 0x43,   // DRAM address bits 15-0
  kDramHigh = 0x44,  // DRAM address bits 19-16
  kTimerControl = 0x45,
  kSamplingControl = 0x49,
  kReset = 0x4C,  // run, DAC and master interrupt bits (ResetBits)
};

constexpr uint8_t kReadOffset = 0x80;
constexpr uint8_t ReadNumber(uint8_t reg) { return uint8_t(reg | kReadOffset); }

// Voice control, register 00h.
enum VoiceControl : uint8_t {
  kStopped = 0x01,         // the voice does not run (the chip sets it at a one-shot end)
  kStop = 0x02,            // stop request
  k16BitData = 0x04,       // 16-bit samples
  kLoop = 0x08,            // at the end, go back to the loop start
  kBidirectional = 0x10,   // at either bound, turn round
  kWaveIrq = 0x20,         // interrupt when the voice passes its bound
  kDown = 0x40,            // moving towards lower addresses
  kWaveIrqPending = 0x80,  // that interrupt is pending
};

// Volume ramp control, register 0Dh.
enum RampControl : uint8_t {
  kRampStopped = 0x01,        // the ramp does not run
  kRampStop = 0x02,           // stop request
  kRollover = 0x04,           // a voice without loop plays on past its end
  kRampLoop = 0x08,           // at a bound, start again from the other
  kRampBidirectional = 0x10,  // at a bound, turn round
  kRampIrq = 0x20,            // interrupt when the ramp reaches a bound
  kRampDown = 0x40,           // the volume falls
  kRampIrqPending = 0x80,     // that interrupt is pending
};

// Reset, register 4Ch.
enum ResetBits : uint8_t {
  kRun = 0x01,        // 0 holds the chip in reset: the voices do not move
  kDacOn = 0x02,      // output enabled
  kMasterIrq = 0x04,  // the card raises its interrupt line
};

// Mix control, port P+0.
enum MixControl : uint8_t {
  kLineInOff = 0x01,
  kLineOutOff = 0x02,  // the card's output is silent
  kMicOn = 0x04,
  kLatchesOn = 0x08,  // IRQ and DMA latches enabled
};

// IRQ status, port P+6.
enum IrqStatus : uint8_t {
  kWaveIrqStatus = 0x20,  // some voice has a wavetable interrupt pending
  kRampIrqStatus = 0x40,  // some voice has a volume ramp interrupt pending
};

// IRQ source, register 8Fh: a pending kind reads as its bit clear.
enum IrqSource : uint8_t {
  kSourceVoice = 0x1F,   // the voice whose interrupt this is
  kSourceAlways = 0x20,  // reads set
  kSourceNoRamp = 0x40,
  kSourceNoWave = 0x80,
  kNothingPending = kSourceNoWave | kSourceNoRamp | kSourceAlways,
};

// Active voices, register 0Eh: the count's bits, and the top bits that read set.
constexpr uint8_t kVoiceCountBits = 0x1F;
constexpr uint8_t kActiveVoicesReadBits = 0xC0;

constexpr uint8_t kPanBits = 0x0F;
constexpr uint8_t kRampStepBits = 0x3F;
constexpr int kRampPeriodShift = 6;  // bits 7-6 of the rate: every 1, 8, 64 or 512 frames

}  // namespace pc::gf1
