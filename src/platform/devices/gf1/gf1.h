// The UltraSound's GF1 synthesizer card: its ports, register file, card memory and the
// stereo output it renders onto the virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/core/clock.h"
#include "platform/core/machine.h"
#include "platform/core/ports.h"
#include "platform/devices/gf1/gf1_registers.h"

namespace pc {

// The chip visits one voice every 1/617400 s, so a frame of n voices lasts n / 617400 s.
constexpr uint32_t kGf1VoiceHz = 617400;
constexpr unsigned kGf1MinVoices = 14;
constexpr unsigned kGf1MaxVoices = 32;
constexpr uint32_t kGf1BankBytes = 0x40000;
constexpr uint32_t kGf1MaxBytes = 0x100000;

// Where the card's frames go: interleaved left/right samples made at 617400 / voices Hz.
class Gf1Sink {
 public:
  virtual ~Gf1Sink() = default;
  virtual void TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) = 0;
  // Voices (bit v: voice v) whose own frames the sink takes as well: each voice as it
  // leaves the mixer with its volume and pan, before the voices are summed.
  virtual uint32_t OwnVoices() const { return 0; }
  // After each TakeFrames, the same frames of each of OwnVoices in turn.
  virtual void TakeVoiceFrames(unsigned /*voice*/, const int16_t* /*left_right*/, size_t /*frames*/,
                               unsigned /*voices*/) {}
};

// One voice's registers. Addresses are 20.9 fixed point: byte address << 9 | fraction.
struct Gf1Voice {
  uint8_t control = gf1::kStopped | gf1::kStop;  // 00h: gf1::VoiceControl
  uint16_t frequency = 0;                        // 01h: (value >> 1) / 512 bytes per frame
  uint32_t start = 0;                            // 02h/03h
  uint32_t end = 0;                              // 04h/05h
  uint32_t position = 0;                         // 0Ah/0Bh
  uint8_t ramp_rate = 0;                         // 06h
  uint8_t ramp_start = 0;                        // 07h
  uint8_t ramp_end = 0;                          // 08h
  uint16_t volume = 0;                           // 09h: bits 15-12 exponent, 11-4 mantissa
  uint8_t pan = 7;                               // 0Ch
  uint8_t ramp_control = gf1::kRampStopped | gf1::kRampStop;  // 0Dh: gf1::RampControl
  uint32_t ramp_frames = 0;                                   // frames since the ramp's last step

  bool Running() const { return (control & (gf1::kStopped | gf1::kStop)) == 0; }
  bool RampRunning() const { return (ramp_control & (gf1::kRampStopped | gf1::kRampStop)) == 0; }
};

class Gf1MixThread;
class Gf1Output;

class Gf1Card : public PortDevice {
 public:
  Gf1Card(uint16_t base, uint8_t irq, uint16_t kb);
  ~Gf1Card() override;

  bool Claims(uint16_t port) const override;
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  void Out16(uint16_t port, uint16_t value) override;
  uint8_t* PlainRegister(uint16_t port, uint8_t& mask) override;

  // Renders every frame whose time has come, and hands it to the sink.
  void RenderToNow();
  // The sink is fed as frames are rendered; none (null) stops the feeding.
  void SetSink(Gf1Sink* sink);
  // The sink is fed from a thread of its own, which makes the sound while the program runs
  // on; it sees the same frames. Let it go with SetSink(nullptr).
  void SetSinkOnThread(Gf1Sink* sink);

  // The frames whose time has come, made or not, since power-on: the frame the sink
  // takes next after them is the first of the present.
  uint64_t FramesByNow() const { return frames_made_ + DueFrames(); }
  unsigned ActiveVoices() const { return voices_; }
  uint32_t MemoryBytes() const { return memory_bytes_; }
  const Gf1Voice& Voice(unsigned v) const { return voice_[v & 31]; }
  uint8_t Memory(uint32_t address) const { return uint8_t(memory_[address & (kGf1MaxBytes - 1)]); }
  uint8_t ResetRegister() const { return reset_; }
  uint8_t MixControl() const { return mix_; }

 private:
  [[gnu::noinline]] void Write(uint16_t offset, uint8_t value);  // any port but the selects
  uint16_t Register16(uint8_t reg) const;
  uint8_t Register8(uint8_t reg);
  void WriteRegister16(uint8_t reg, uint16_t value);
  void WriteRegister8(uint8_t reg, uint8_t value);
  void WriteRegisterByte(uint8_t reg, bool high, uint8_t value);
  void SetActiveVoices(unsigned voices);
  Time FrameTime(uint64_t frame) const;
  uint64_t DueFrames() const;  // whose time has come, not yet rendered
  bool Settled(uint8_t reg) const;
  bool WriteChangesNothing(uint8_t reg, uint8_t value) const;
  void RenderFrames(uint64_t count);
  void RaisePendingIrqs();
  void WatchIrqSources();
  void NoteIrqEnables();  // after a write to the selected voice's control or ramp control

  uint16_t base_;
  uint8_t irq_;
  uint32_t memory_bytes_;
  struct FreeBytes {
    void operator()(int8_t* p) const { std::free(p); }
  };
  // Zero as the system gives it, page by page as it is first touched: a song fills little.
  std::unique_ptr<int8_t[], FreeBytes> memory_;
  Gf1Voice voice_[kGf1MaxVoices];
  uint8_t voice_select_ = 0;
  uint8_t register_select_ = 0;
  uint8_t mix_ = gf1::kLineInOff | gf1::kLineOutOff;
  uint8_t reset_ = 0;  // held in reset
  uint8_t dma_control_ = 0, timer_control_ = 0, sampling_control_ = 0;
  uint32_t dram_address_ = 0;
  unsigned voices_ = kGf1MinVoices;
  bool irq_line_high_ = false;
  EventId irq_watch_ = 0;            // a render scheduled where an enabled interrupt falls due
  uint32_t irq_enabled_voices_ = 0;  // voices with a wavetable or ramp interrupt enabled

  // Frames are placed at frame_base_ + n × voices / 617400 s, n counted from the base.
  Time frame_base_ = 0;
  uint64_t frames_since_base_ = 0;
  uint64_t frames_made_ = 0;  // since power-on, at every voice count
  Time next_frame_time_ = 0;
  mutable Time due_at_ = kNever;  // when DueFrames last counted, due_ frames
  mutable uint64_t due_ = 0;

  Gf1Sink* sink_ = nullptr;
  std::unique_ptr<Gf1Output> output_;
  std::unique_ptr<Gf1MixThread> mix_thread_;  // last: it reads memory_ until it is gone
};

// Attaches the card when settings.gf1, for the machine to own; the host reaches it through
// TheGf1 (null when absent).
std::unique_ptr<Gf1Card> InstallGf1(const MachineSettings& settings);
Gf1Card* TheGf1();

}  // namespace pc
