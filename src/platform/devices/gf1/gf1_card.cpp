#include "platform/devices/gf1/gf1.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "platform/devices/gf1/gf1_mix_thread.h"
#include "platform/devices/gf1/gf1_mixer.h"
#include "platform/devices/gf1/gf1_output.h"
#include "platform/devices/pic.h"

namespace pc {

using namespace gf1;

namespace {

// Volume ramps are watched at this many frames; wavetable interrupts fall on their frame.
constexpr uint64_t kRampWatchFrames = 8;
constexpr uint32_t kPositionMask = (kGf1MaxBytes << 9) - 1;
constexpr uint16_t kIgnoredLoopBits = 0x001F;  // loop addresses keep 4 fraction bits
constexpr uint8_t kDramHighBits = 0x0F;
constexpr uint8_t kNoAnswer = 0xFF;  // what a read finds where no register answers

uint16_t HighPart(uint32_t a) { return uint16_t((a >> 16) & 0x1FFF); }
uint16_t LowPart(uint32_t a) { return uint16_t(a); }
uint32_t WithHigh(uint32_t a, uint16_t hi) { return (a & 0xFFFF) | (uint32_t(hi & 0x1FFF) << 16); }
uint32_t WithLow(uint32_t a, uint16_t lo) { return (a & ~0xFFFFu) | lo; }

// Registers carried as words through P+104h (low byte) and P+105h (high byte).
// Voice registers read at their number + 80h.
constexpr uint8_t WriteNumber(uint8_t reg) {
  return reg >= ReadNumber(kVoiceControl) && reg <= ReadNumber(kIrqSource)
             ? uint8_t(reg - kReadOffset)
             : reg;
}

constexpr bool CarriedAsWord(uint8_t reg) {
  uint8_t r = WriteNumber(reg);
  return (r >= kFrequency && r <= kEndLow) || (r >= kVolume && r <= kPositionLow) || r == kDramLow;
}

// By register number, made once: the data ports ask on every access.
constexpr std::array<bool, 256> kWordRegisters = [] {
  std::array<bool, 256> words{};
  for (unsigned reg = 0; reg < words.size(); ++reg) words[reg] = CarriedAsWord(uint8_t(reg));
  return words;
}();

bool IsWordRegister(uint8_t reg) { return kWordRegisters[reg]; }

}  // namespace

Gf1Card::Gf1Card(uint16_t base, uint8_t irq, uint16_t kb)
    : base_(base),
      irq_(irq),
      memory_bytes_(uint32_t(kb) * 1024),
      memory_(static_cast<int8_t*>(std::calloc(kGf1MaxBytes, 1))),
      output_(std::make_unique<Gf1Output>()) {
  if (!memory_) throw std::bad_alloc();
  frame_base_ = Now();
  next_frame_time_ = frame_base_;
}

Gf1Card::~Gf1Card() { Cancel(irq_watch_); }

void Gf1Card::SetSink(Gf1Sink* sink) {
  mix_thread_.reset();
  sink_ = sink;
}

void Gf1Card::SetSinkOnThread(Gf1Sink* sink) {
  SetSink(sink);
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  if (sink) mix_thread_ = std::make_unique<Gf1MixThread>(memory_.get(), sink);
#endif  // without threads the same frames are made on the program's own
}

bool Gf1Card::Claims(uint16_t port) const {
  uint16_t off = uint16_t(port - base_);
  return off < kPortBlockSize || (off >= kPortBlock && off < kPortBlock + kPortBlockSize);
}

// The voice and register selects are plain registers, reached by the bus itself: they do
// not touch the sound, so the frames before them need not be made yet. The player's timer
// handler selects and reads a voice's control byte a thousand times a second, and makes the
// card render only when it must.
uint8_t* Gf1Card::PlainRegister(uint16_t port, uint8_t& mask) {
  switch (uint16_t(port - base_)) {
    case kVoiceSelectPort:
      mask = kGf1MaxVoices - 1;
      return &voice_select_;
    case kRegisterSelectPort:
      mask = 0xFF;
      return &register_select_;
    default:
      return nullptr;
  }
}

uint8_t Gf1Card::In8(uint16_t port) {
  const uint16_t offset = uint16_t(port - base_);
  if (offset == kDataHighPort) {
    const uint8_t reg = register_select_;
    if (!Settled(reg)) RenderToNow();
    return IsWordRegister(reg) ? uint8_t(Register16(reg) >> 8) : Register8(reg);
  }
  if (offset != kVoiceSelectPort && offset != kRegisterSelectPort) RenderToNow();
  switch (offset) {
    case kIrqStatusPort: {
      uint8_t status = 0;
      for (const Gf1Voice& v : voice_) {
        if (v.control & kWaveIrqPending) status |= kWaveIrqStatus;
        if (v.ramp_control & kRampIrqPending) status |= kRampIrqStatus;
      }
      return status;
    }
    case kVoiceSelectPort:
      return voice_select_;
    case kRegisterSelectPort:
      return register_select_;
    case kDataLowPort:
      return IsWordRegister(register_select_) ? uint8_t(Register16(register_select_)) : kNoAnswer;
    case kDramPort:
      return dram_address_ < memory_bytes_ ? uint8_t(memory_[dram_address_]) : 0x00;
    default:
      return kNoAnswer;
  }
}

void Gf1Card::Out8(uint16_t port, uint8_t value) {
  uint16_t offset = uint16_t(port - base_);
  // Selects change no sound and move no interrupt: they take no more than a store.
  if (offset == kVoiceSelectPort) {
    voice_select_ = value & (kGf1MaxVoices - 1);
  } else if (offset == kRegisterSelectPort) {
    register_select_ = value;
  } else {
    Write(offset, value);
  }
}

void Gf1Card::Write(uint16_t offset, uint8_t value) {
  if (!(offset == kDataHighPort && WriteChangesNothing(register_select_, value))) RenderToNow();
  switch (offset) {
    case kMixControlPort:
      mix_ = value;
      break;
    case kDataLowPort:
      if (IsWordRegister(register_select_)) WriteRegisterByte(register_select_, false, value);
      break;
    case kDataHighPort:
      if (IsWordRegister(register_select_))
        WriteRegisterByte(register_select_, true, value);
      else
        WriteRegister8(register_select_, value);
      break;
    case kDramPort:
      if (dram_address_ >= memory_bytes_) break;
      if (mix_thread_) mix_thread_->MemoryChanging();
      memory_[dram_address_] = int8_t(value);
      break;
    default:
      break;  // timers, MIDI and the IRQ/DMA latches are not modelled
  }
  // Only a register write can move an enabled interrupt; uploads and selects cannot.
  if (irq_enabled_voices_ != 0 || irq_watch_ != 0) {
    if (offset == kDataLowPort || offset == kDataHighPort) WatchIrqSources();
  }
}

// A word through the data port lands whole, at one moment, as its two bytes would: the
// player writes its frequencies, volumes and addresses so, and uploads set addresses so.
void Gf1Card::Out16(uint16_t port, uint16_t value) {
  if (uint16_t(port - base_) != kDataLowPort || !IsWordRegister(register_select_))
    return PortDevice::Out16(port, value);
  RenderToNow();
  WriteRegister16(register_select_, value);
  if (irq_enabled_voices_ != 0 || irq_watch_ != 0) WatchIrqSources();
}

uint16_t Gf1Card::Register16(uint8_t reg) const {
  const Gf1Voice& v = voice_[voice_select_];
  switch (WriteNumber(reg)) {
    case kFrequency:
      return v.frequency;
    case kStartHigh:
      return HighPart(v.start);
    case kStartLow:
      return LowPart(v.start);
    case kEndHigh:
      return HighPart(v.end);
    case kEndLow:
      return LowPart(v.end);
    case kVolume:
      return v.volume;
    case kPositionHigh:
      return HighPart(v.position);
    case kPositionLow:
      return LowPart(v.position);
    case kDramLow:
      return uint16_t(dram_address_);
    default:
      return 0;
  }
}

void Gf1Card::WriteRegisterByte(uint8_t reg, bool high, uint8_t value) {
  uint16_t old = Register16(reg);
  WriteRegister16(
      reg, high ? uint16_t((old & 0x00FF) | (value << 8)) : uint16_t((old & 0xFF00) | value));
}

void Gf1Card::WriteRegister16(uint8_t reg, uint16_t value) {
  Gf1Voice& v = voice_[voice_select_];
  switch (reg) {
    case kFrequency:
      v.frequency = value;
      break;
    case kStartHigh:
      v.start = WithHigh(v.start, value);
      break;
    case kStartLow:
      v.start = WithLow(v.start, value & ~kIgnoredLoopBits);
      break;
    case kEndHigh:
      v.end = WithHigh(v.end, value);
      break;
    case kEndLow:
      v.end = WithLow(v.end, value & ~kIgnoredLoopBits);
      break;
    case kVolume:
      v.volume = value;
      break;
    case kPositionHigh:
      v.position = WithHigh(v.position, value) & kPositionMask;
      break;
    case kPositionLow:
      v.position = WithLow(v.position, value);
      break;
    case kDramLow:
      dram_address_ = (dram_address_ & 0xF0000) | value;
      break;
    default:
      break;  // read numbers: writes there go nowhere
  }
}

uint8_t Gf1Card::Register8(uint8_t reg) {
  Gf1Voice& v = voice_[voice_select_];
  switch (reg) {
    case ReadNumber(kVoiceControl):
      return v.control;
    case ReadNumber(kRampRate):
      return v.ramp_rate;
    case ReadNumber(kRampStart):
      return v.ramp_start;
    case ReadNumber(kRampEnd):
      return v.ramp_end;
    case ReadNumber(kPan):
      return v.pan;
    case ReadNumber(kRampControl):
      return v.ramp_control;
    case ReadNumber(kActiveVoices):
      return uint8_t(kActiveVoicesReadBits | (voices_ - 1));
    case ReadNumber(kIrqSource): {
      for (unsigned n = 0; n < kGf1MaxVoices; ++n) {
        Gf1Voice& p = voice_[n];
        bool wave = p.control & kWaveIrqPending, ramp = p.ramp_control & kRampIrqPending;
        if (!wave && !ramp) continue;
        p.control &= uint8_t(~kWaveIrqPending);
        p.ramp_control &= uint8_t(~kRampIrqPending);
        return uint8_t(kSourceAlways | (wave ? 0 : kSourceNoWave) | (ramp ? 0 : kSourceNoRamp) | n);
      }
      irq_line_high_ = false;
      WatchIrqSources();
      return kNothingPending;
    }
    case kDmaControl:
      return dma_control_;
    case kDramHigh:
      return uint8_t(dram_address_ >> 16);
    case kTimerControl:
      return timer_control_;
    case kSamplingControl:
      return sampling_control_;
    case kReset:
      return reset_;
    default:
      return kNoAnswer;
  }
}

void Gf1Card::WriteRegister8(uint8_t reg, uint8_t value) {
  Gf1Voice& v = voice_[voice_select_];
  switch (reg) {
    case kVoiceControl:
      // A stop request stops the voice at once; the pending flag is the chip's own.
      v.control = uint8_t((value & ~kWaveIrqPending) | (v.control & kWaveIrqPending));
      if (value & kStop) v.control |= kStopped;
      NoteIrqEnables();
      break;
    case kRampRate:
      v.ramp_rate = value;
      break;
    case kRampStart:
      v.ramp_start = value;
      break;
    case kRampEnd:
      v.ramp_end = value;
      break;
    case kPan:
      v.pan = value & kPanBits;
      break;
    case kRampControl: {
      bool was_running = v.RampRunning();
      v.ramp_control = uint8_t((value & ~kRampIrqPending) | (v.ramp_control & kRampIrqPending));
      if (value & kRampStop) v.ramp_control |= kRampStopped;
      if (!was_running && v.RampRunning()) v.ramp_frames = 0;
      NoteIrqEnables();
      break;
    }
    case kActiveVoices:
      SetActiveVoices((value & kVoiceCountBits) + 1u);
      break;
    case kDmaControl:
      dma_control_ = value;
      break;
    case kDramHigh:
      dram_address_ = (dram_address_ & 0xFFFF) | (uint32_t(value & kDramHighBits) << 16);
      break;
    case kTimerControl:
      timer_control_ = value;
      break;
    case kSamplingControl:
      sampling_control_ = value;
      break;
    case kReset:
      reset_ = value;
      break;
    default:
      break;
  }
}

void Gf1Card::SetActiveVoices(unsigned voices) {
  voices = std::clamp(voices, kGf1MinVoices, kGf1MaxVoices);
  if (voices == voices_) return;
  voices_ = voices;
  frame_base_ = Now();
  frames_since_base_ = 0;
  next_frame_time_ = frame_base_;
  due_at_ = kNever;
}

Time Gf1Card::FrameTime(uint64_t frame) const {
  unsigned __int128 t = (unsigned __int128)frame * voices_ * kUnitsPerSecond / kGf1VoiceHz;
  return frame_base_ + Time(t);
}

uint64_t Gf1Card::DueFrames() const {
  Time now = Now();
  if (now <= next_frame_time_) return 0;
  // A handler's accesses all come at one time: the count is made once for them.
  if (now == due_at_) return due_;
  // Frame n is due when its time lies before now.
  unsigned __int128 per_frame = (unsigned __int128)voices_ * kUnitsPerSecond;
  unsigned __int128 scaled = (unsigned __int128)(now - frame_base_) * kGf1VoiceHz;
  due_at_ = now;
  due_ = uint64_t((scaled + per_frame - 1) / per_frame) - frames_since_base_;
  return due_;
}

// Whether a voice register of the selected voice reads the same before the due frames as
// after them: its control byte changes only where a running voice passes its end to stop,
// to turn round or to flag an interrupt (a plain loop leaves it alone), its ramp control
// only while its ramp runs.
bool Gf1Card::Settled(uint8_t reg) const {
  const Gf1Voice& v = voice_[voice_select_];
  if (voice_select_ >= voices_) return true;  // not played
  switch (reg) {
    case ReadNumber(kVoiceControl): {
      bool end_changes =
          (v.control & kWaveIrq) ||
          ((v.control & kLoop) ? (v.control & kBidirectional) != 0 : !(v.ramp_control & kRollover));
      return !v.Running() || !end_changes || !Gf1PassesBoundaryWithin(v, DueFrames());
    }
    case ReadNumber(kRampControl):
      return !v.RampRunning();
    default:
      return false;
  }
}

// Whether a write leaves the selected voice as it is, so that the frames before it sound
// the same: the player stops every voice's stopped ramp a few hundred times a second.
bool Gf1Card::WriteChangesNothing(uint8_t reg, uint8_t value) const {
  if (reg != kRampControl || irq_enabled_voices_ != 0 || !Settled(ReadNumber(kRampControl)))
    return false;
  uint8_t old = voice_[voice_select_].ramp_control;
  uint8_t written = uint8_t((value & ~kRampIrqPending) | (old & kRampIrqPending) |
                            ((value & kRampStop) ? kRampStopped : 0));
  return written == old;
}

void Gf1Card::RenderToNow() {
  uint64_t due = DueFrames();
  if (due == 0) return;
  RenderFrames(due);
  frames_since_base_ += due;
  frames_made_ += due;
  next_frame_time_ = FrameTime(frames_since_base_);
  due_at_ = kNever;
}

void Gf1Card::RenderFrames(uint64_t count) {
  bool running = reset_ & kRun;
  bool audible = running && (reset_ & kDacOn) && !(mix_ & kLineOutOff);
  // The thread makes the sound from the voices as they are now; here they only move.
  if (mix_thread_) mix_thread_->Render(voice_, voices_, count, running, audible);
  while (count > 0) {
    size_t n = size_t(std::min<uint64_t>(count, kGf1BlockFrames));
    count -= n;
    if (!mix_thread_) {
      output_->Make(voice_, voices_, voices_, memory_.get(), n, running, audible, sink_);
    } else if (running) {
      Gf1MoveVoices(voice_, voices_, n);
    }
    if (running) RaisePendingIrqs();
  }
}

void Gf1Card::RaisePendingIrqs() {
  if (irq_line_high_ || !(reset_ & kMasterIrq)) return;
  for (const Gf1Voice& v : voice_) {
    if ((v.control & kWaveIrqPending) || (v.ramp_control & kRampIrqPending)) {
      irq_line_high_ = true;
      ThePic().Raise(irq_);
      return;
    }
  }
}

// Rendering is lazy, so an enabled interrupt source needs a render at the frame it falls on.
void Gf1Card::NoteIrqEnables() {
  const Gf1Voice& v = voice_[voice_select_];
  uint32_t bit = 1u << voice_select_;
  if ((v.control & kWaveIrq) || (v.ramp_control & kRampIrq))
    irq_enabled_voices_ |= bit;
  else
    irq_enabled_voices_ &= ~bit;
}

void Gf1Card::WatchIrqSources() {
  Cancel(irq_watch_);
  irq_watch_ = 0;
  if ((reset_ & (kRun | kMasterIrq)) != (kRun | kMasterIrq) || irq_line_high_) return;
  uint64_t frames = ~uint64_t(0);
  for (unsigned n = 0; n < voices_; ++n) {
    const Gf1Voice& v = voice_[n];
    if ((v.control & kWaveIrq) && v.Running()) frames = std::min(frames, Gf1FramesToBoundary(v));
    if ((v.ramp_control & kRampIrq) && v.RampRunning()) frames = std::min(frames, kRampWatchFrames);
  }
  if (frames == ~uint64_t(0)) return;
  // Just after the time of the frame that passes, so that it is rendered.
  irq_watch_ = ScheduleAt(FrameTime(frames_since_base_ + frames - 1) + 1, [this] {
    irq_watch_ = 0;
    RenderToNow();
    WatchIrqSources();
  });
}

std::unique_ptr<Gf1Card> InstallGf1(const MachineSettings& settings) {
  if (!settings.gf1) return nullptr;
  uint16_t kb = uint16_t(std::clamp<unsigned>(settings.gf1_kb / 256 * 256, 256, 1024));
  auto card = std::make_unique<Gf1Card>(settings.gf1_port, settings.gf1_irq, kb);
  AttachDevice(card.get());
  return card;
}

}  // namespace pc
