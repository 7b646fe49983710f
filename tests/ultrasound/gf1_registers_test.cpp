/*
 * Drives the GUS register functions against the emulated card and checks both sides: the port
 * accesses they make and the state the card ends up in. The fixture boots a fresh machine for each
 * test, starts the register layer and sets its ports to base 220h. In the traces, "323<0A" is a
 * byte written to port 323h and "324<<0246" a word, while > and >> are reads. Most functions act
 * on the voice selected last, so tests select one first.
 */
#include "ultrasound/gf1_registers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/clock.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/ports.h"
#include "platform/devices/gf1/gf1.h"
#include "platform/devices/pic.h"
#include "platform/gf1_test_card.h"
#include "platform/rtl/heap.h"
#include "ultrasound/port_trace.h"

namespace {

using Lines = std::vector<std::string>;

class Gf1Registers : public ::testing::Test {
 protected:
  void SetUp() override { Boot(1024); }
  // The layer is started after the machine, and the ports are set last. The memory test calls this
  // again for each card size, which replaces the machine set up before.
  void Boot(uint16_t kb) {
    pc::MachineSettings s;
    s.gf1_kb = kb;
    pc::Boot(s);
    GusRegistersStart();
    GUS_SetPorts(0x220);
  }
  const pc::Gf1Voice& CardVoice(unsigned v) { return pc::TheGf1()->Voice(v); }
};

TEST_F(Gf1Registers, SetPortsDerivesEveryPort) {
  GUS_SetPorts(0x240);
  EXPECT_EQ(GUSBase, 0x240);
  uint16_t ports[] = {GUSStatusPort,   GUSTimerCtrlPort, GUSTimerDataPort, GUSIrqDmaPort,
                      GUSMidiCtrlPort, GUSMidiDataPort,  GUSVoicePort,     GUSRegPort,
                      GUSDataLoPort,   GUSDataHiPort,    GUSDRAMPort};
  // The MIDI, voice, register, data and DRAM ports lie 100h above the base: 240h gives 340h to
  // 347h.
  uint16_t expected[] = {0x246, 0x248, 0x249, 0x24B, 0x340, 0x341,
                         0x342, 0x343, 0x344, 0x345, 0x347};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(ports[i], expected[i]) << i;
}

TEST_F(Gf1Registers, PositionIsSplitAndJoinedAsHighAndLowParts) {
  GUS_SelectVoice(4);
  PortTrace trace;
  GUS_SetPosition(0x12345);
  // The high word is the position shifted right by 7: 12345h gives 0246h. The low seven bits, 45h,
  // go to the top of the low word: 45h << 9 = 8A00h.
  EXPECT_EQ(trace.lines, (Lines{"323<0A", "324<<0246", "323<0B", "324<<8A00"}));
  EXPECT_EQ(CardVoice(4).position >> 9, 0x12345u);

  pc::OutB(0x323, 0x0A);
  pc::OutW(0x324, 0x0080);
  pc::OutB(0x323, 0x0B);
  pc::OutW(0x324, 0x4000);
  trace.Clear();
  // Joined the other way: 0080h << 7 = 4000h, and 4000h >> 9 = 20h. Reads use the register number
  // plus 80h.
  EXPECT_EQ(GUS_GetPosition(), 0x4020u);
  EXPECT_EQ(trace.lines, (Lines{"323<8A", "324>>0080", "323<8B", "324>>4000"}));
}

TEST_F(Gf1Registers, WriteTwiceRegistersSettleWithTwoDelaysBetweenTheWrites) {
  GUS_Reset();
  GUS_SelectVoice(1);
  struct Case {
    const char* name;
    std::function<void()> op;
    Lines write;
    Lines after;
  } cases[] = {
      {"SetFrequencyHz", [] { GUS_SetFrequencyHz(44100); }, {"323<01", "324<<0992"}, {}},
      {"SetRampRate", [] { GUS_SetRampRate(5, 2); }, {"323<06", "325<85"}, {}},
      {"SetRampControl", [] { GUS_SetRampControl(0x03); }, {"323<0D", "325<03"}, {}},
      {"SetVoiceControl",
       [] { GUS_SetVoiceControl(0x0B); },
       {"323<00", "325<0B"},
       {"323<80", "325>0B", "323<8D", "325>03", "323<0D", "325<03"}},
  };
  for (const Case& c : cases) {
    PortTrace trace;
    c.op();
    // Both writes must be identical, with the delay reads between them. Only SetVoiceControl has
    // more to do afterwards, listed in after.
    EXPECT_EQ(trace.lines, c.write + DelayReads(2) + c.write + c.after) << c.name;
  }
  EXPECT_EQ(CardVoice(1).frequency, 44100 / 18);
}

TEST_F(Gf1Registers, SetActiveVoicesClampsSigned) {
  struct {
    // The request is compared as a signed byte, so 200 counts as -56 and is raised to 13, while 40
    // is lowered to 31. The written byte has the top two bits set: C0h | 13 = CDh. The card counts
    // one voice more than the stored number.
    uint8_t asked, stored, written;
  } cases[] = {{5, 13, 0xCD},  {40, 31, 0xDF}, {200, 13, 0xCD},
               {20, 20, 0xD4}, {13, 13, 0xCD}, {31, 31, 0xDF}};
  for (auto c : cases) {
    PortTrace trace;
    GUS_SetActiveVoices(c.asked);
    EXPECT_EQ(ActiveVoices, c.stored) << int(c.asked);
    char data[8];
    std::snprintf(data, sizeof data, "325<%02X", c.written);
    EXPECT_EQ(trace.lines, (Lines{"323<0E", data})) << int(c.asked);
    EXPECT_EQ(pc::TheGf1()->ActiveVoices(), c.stored + 1u);
  }
}

TEST_F(Gf1Registers, ScaledVolumeFollowsMasterVolumeAndIndexesAbove64Play64) {
  GUS_SelectVoice(2);
  struct {
    uint16_t master;
    uint8_t index;
    // The table value is scaled, not the index: index 32 stands for EF00h, and 50 percent of it is
    // 7780h.
    uint16_t written;
  } cases[] = {{0, 64, 0x0000},  {50, 64, 0x7FF8},  {100, 64, 0xFFF0}, {100, 1, 0xB000},
               {50, 32, 0x7780}, {100, 65, 0xFFF0}, {100, 200, 0xFFF0}};
  for (auto c : cases) {
    MasterVolume = c.master;
    GUS_SetVolumeScaled(c.index, true);
    EXPECT_EQ(CardVoice(2).volume, c.written) << c.master << " " << int(c.index);
    // LastVolume keeps the index before master scaling, but after the limit of 64.
    EXPECT_EQ(LastVolume[2], c.index > 64 ? 64 : c.index);
  }
  GUS_SetVolume(99, false);
  EXPECT_EQ(CardVoice(2).volume, 0xFFF0);
}

// The register value of every volume index, written out here so that a mistyped entry of
// the table cannot be its own expected value.
TEST_F(Gf1Registers, EveryVolumeIndexWritesItsRegisterValue) {
  constexpr uint16_t expected[65] = {
      0x0000, 0xB000, 0xB800, 0xBC00, 0xBE00, 0xC000, 0xC400, 0xC800, 0xCC00, 0xD000, 0xD200,
      0xD400, 0xD600, 0xD800, 0xDA00, 0xDC00, 0xDE00, 0xE000, 0xE100, 0xE200, 0xE300, 0xE400,
      0xE500, 0xE600, 0xE700, 0xE800, 0xE900, 0xEA00, 0xEB00, 0xEC00, 0xED00, 0xEE00, 0xEF00,
      0xF080, 0xF100, 0xF180, 0xF200, 0xF280, 0xF300, 0xF380, 0xF400, 0xF480, 0xF500, 0xF580,
      0xF600, 0xF680, 0xF700, 0xF780, 0xF800, 0xF880, 0xF900, 0xF980, 0xFA00, 0xFA80, 0xFB00,
      0xFB80, 0xFC00, 0xFC80, 0xFD00, 0xFD80, 0xFE00, 0xFE80, 0xFF00, 0xFF80, 0xFFF0};
  GUS_SelectVoice(3);
  for (uint8_t index = 0; index <= 64; ++index) {
    GUS_SetVolume(index, false);
    EXPECT_EQ(CardVoice(3).volume, expected[index]) << int(index);
  }
}

TEST_F(Gf1Registers, BoardGuardAtP0TouchesNoPort) {
  GUS_SetPorts(0);
  PortTrace trace;
  EXPECT_EQ(GUS_DRAMSize(), 0);
  GUS_Reset();
  GUS_VoiceOff(3);
  GUS_SetActiveVoices(31);
  EXPECT_TRUE(trace.lines.empty());
  // The request for 31 voices is dropped whole: neither the port nor the stored count changes.
  EXPECT_EQ(ActiveVoices, 13);

  // D1h is 209, one below the guard, so the layer still stays silent; D2h is the first base that
  // reaches the ports.
  GUS_SetPorts(0xD1);
  GUS_VoiceOff(3);
  EXPECT_TRUE(trace.lines.empty());
  GUS_SetPorts(0xD2);  // the guard is 210 decimal
  GUS_VoiceOff(3);
  EXPECT_FALSE(trace.lines.empty());
}

TEST_F(Gf1Registers, DRAMSizeMeasuresEachCardAndProbeFindsNoCardElsewhere) {
  for (uint16_t kb : {256, 512, 768, 1024}) {
    Boot(kb);
    EXPECT_EQ(GUS_ProbeDRAM(), 1) << kb;
    EXPECT_EQ(pc::TheGf1()->ResetRegister(), 1);
    EXPECT_EQ(GUS_DRAMSize(), kb);
  }
  // The card still answers at 220h, so a probe at 240h must find nothing.
  GUS_SetPorts(0x240);
  EXPECT_EQ(GUS_ProbeDRAM(), 0);
}

TEST_F(Gf1Registers, ResetLeavesAllVoicesStoppedSilentAndCentredWithLineOutOn) {
  // Values that differ from the reset state come first; otherwise the checks below could pass even
  // if Reset left the voices alone.
  for (uint8_t& v : LastVolume) v = 40;
  GUS_SelectVoice(9);
  GUS_SetPan(2);
  GUS_SetVolume(64, true);
  PortTrace trace;
  GUS_Reset();
  EXPECT_EQ(trace.lines.front(), "220<4A");
  EXPECT_EQ(trace.lines.back(), "220<4D");
  pc::Gf1Card& card = *pc::TheGf1();
  EXPECT_EQ(card.ActiveVoices(), 32u);
  EXPECT_EQ(card.ResetRegister(), 7);
  EXPECT_EQ(card.MixControl(), 0x4D);
  EXPECT_EQ(MixImage, 0x4D);
  EXPECT_EQ(ActiveVoices, 31);
  for (unsigned v = 0; v < 32; ++v) {
    EXPECT_EQ(card.Voice(v).control & 0x03, 0x03) << v;
    EXPECT_EQ(card.Voice(v).volume, 0) << v;
    EXPECT_EQ(card.Voice(v).pan, 7) << v;
    EXPECT_FALSE(card.Voice(v).RampRunning()) << v;
    EXPECT_EQ(LastVolume[v], 0) << v;
  }
  // Reset leaves the last voice selected, so callers must select their own voice again.
  EXPECT_EQ(CurVoice, 31);
}

TEST_F(Gf1Registers, StopVoiceOnAStoppedVoiceWritesVolume0AndBit1Again) {
  GUS_Reset();
  GUS_SelectVoice(6);
  PortTrace trace;
  GUS_StopVoice();
  Lines readback = {"323<80", "325>03", "323<8D", "325>03", "323<0D", "325<03"};
  Lines control = {"323<00", "325<03"};
  // The volume goes to 0 before the control register is touched. The control byte then follows the
  // write-twice pattern, with the readback both before and after it.
  Lines expected =
      Lines{"323<09", "324<<0000"} + readback + control + DelayReads(2) + control + readback;
  EXPECT_EQ(trace.lines, expected);
}

TEST_F(Gf1Registers, UploadBlockCopiesEachByteWithFiveAccessesAndCount0WritesNothing) {
  pc::FarPtr src = pc::GetMem(4);
  const uint8_t bytes[] = {0x80, 0x7F, 0x00, 0xC3};
  for (int i = 0; i < 4; ++i) pc::PokeB(src + i, bytes[i]);
  PortTrace trace;
  GUS_UploadBlock(src, 0x3FFFE, 0);
  EXPECT_TRUE(trace.lines.empty());
  GUS_UploadBlock(src, 0x3FFFE, 4);
  EXPECT_EQ(trace.lines.size(), 20u);
  // The second byte is checked: its address 3FFFFh splits into FFFFh and 03h, and the data byte
  // goes to port 327h. The third byte, at 40000h, needs a new high part, so the block also tests
  // the carry.
  EXPECT_EQ(Lines(trace.lines.begin() + 5, trace.lines.begin() + 10),
            (Lines{"323<43", "324<<FFFF", "323<44", "325<03", "327<7F"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pc::TheGf1()->Memory(0x3FFFE + i), bytes[i]) << i;
}

// The loader's and sequencer's path: upload, loop, start scaled, and silence with VoiceOff.
TEST_F(Gf1Registers, AVoiceStartedThroughTheLayerLoopsItsSampleUntilSwitchedOff) {
  GUS_Reset();
  gf1test::Capture cap;
  pc::TheGf1()->SetSink(&cap);
  pc::FarPtr src = pc::GetMem(64);
  // A square wave of +100 and -100 has an RMS equal to its peak, so the level check does not
  // depend on where the capture starts.
  for (int i = 0; i < 64; ++i) pc::PokeB(src + i, uint8_t(i < 32 ? 100 : -100));
  GUS_UploadBlock(src, 0x40000, 64);
  GUS_SelectVoice(7);
  GUS_SetPan(0);
  GUS_SetLoopStart(0x40000);
  GUS_SetLoopEnd(0x40000 + 63);
  GUS_SetPosition(0x40000);
  GUS_SetFrequency(0x0400);
  MasterVolume = 50;
  GUS_SetVolumeScaled(64, true);
  GUS_SetVoiceControl(0x0B);
  GUS_StartVoice(true);
  cap.Clear();
  pc::WaitUntil(pc::Now() + pc::Seconds(0.1));
  pc::TheGf1()->RenderToNow();
  ASSERT_GT(cap.left.size(), 1000u);
  // At frequency 0400h the voice moves one sample per output frame, so the 64-byte loop repeats
  // every 64 frames.
  for (size_t i = 0; i + 64 < cap.left.size(); ++i) ASSERT_EQ(cap.left[i], cap.left[i + 64]) << i;
  // 7FF8h: 2^-9 × (1 + 255/256) of full scale
  EXPECT_NEAR(gf1test::Rms(cap.left), 100 * 64 * std::ldexp(1.99609375, -9), 1.0);
  EXPECT_EQ(gf1test::Rms(cap.right), 0);

  GUS_VoiceOff(7);
  cap.Clear();
  pc::WaitUntil(pc::Now() + pc::Seconds(0.01));
  pc::TheGf1()->RenderToNow();
  EXPECT_EQ(gf1test::Rms(cap.left), 0);
  EXPECT_EQ(pc::TheGf1()->Voice(7).control & 0x01, 0x01);
  // The capture is a local object, so the card must let go of it before the test returns.
  pc::TheGf1()->SetSink(nullptr);
}

// The timer handler selects a register of its own between the foreground's select and
// its transfer; the foreground's value must still land in its own register.
void PanOfVoice5(pc::Regs&) {
  // The handler must leave the selection as it found it, or the foreground's next transfers would
  // go to voice 5.
  uint8_t Saved = CurVoice;
  GUS_SelectVoice(5);
  GUS_SetPan(9);
  GUS_SelectVoice(Saved);
  // The end-of-interrupt command lets the interrupt controller deliver further interrupts.
  pc::OutB(0x20, 0x20);
}

TEST_F(Gf1Registers, AnInterruptBetweenSelectAndTransferCannotStealTheTransfer) {
  GUS_Reset();
  pc::SetVector(0x08, pc::CodeAddress(PanOfVoice5));
  GUS_SelectVoice(3);
  bool armed = true;
  int taken_at = -1, accesses = 0;
  pc::SetPortTrace([&](const pc::PortAccess& a) {
    // The handler's own accesses are not counted; its first one records how many the foreground
    // had made. A value of 1 would mean that it ran between select and transfer.
    if (a.in_handler) {
      if (taken_at < 0) taken_at = accesses;
      return;
    }
    ++accesses;
    if (armed && a.write && a.port == 0x323 && a.value == 0x01) {
      armed = false;
      pc::ThePic().Raise(0);  // due at the very next access
    }
  });
  GUS_SetFrequency(0x1234);
  // Gives an interrupt that is still pending a point at which to run.
  pc::Poll();
  // The trace function refers to local variables, so it is removed before they go out of scope.
  pc::SetPortTrace({});
  EXPECT_EQ(taken_at, 2);  // after the pair, not inside it
  EXPECT_EQ(CardVoice(3).frequency, 0x1234);
  EXPECT_EQ(CardVoice(3).pan, 7);
  EXPECT_EQ(CardVoice(5).pan, 9);
  EXPECT_EQ(CurVoice, 3);
}

}  // namespace
