/*
 * Exercises the machine underneath the programs: heap, exit chain, port bus, timer, interrupt
 * controller, processor flags and event clock. Emulated time moves only as code spends it or
 * waits, and due events and interrupts are taken at windows such as Spend, Poll, WaitUntil or a
 * load of a Volatile. Handlers are installed with SetVector and report through globals, since they
 * are plain functions without captures. Those globals survive a boot, so tests reset the ones they
 * count with.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/clock.h"
#include "platform/core/cost_table.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/ports.h"
#include "platform/core/volatile.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/devices/pic.h"
#include "platform/devices/pit.h"
#include "platform/rtl/heap.h"
#include "platform/rtl/runtime.h"

namespace pc {
namespace {

class Core : public ::testing::Test {
 protected:
  void SetUp() override { Boot(MachineSettings{}); }
};

TEST_F(Core, HeapRoundsMergesAndReports) {
  uint32_t start = MemAvail();
  EXPECT_EQ(start, 620u * 1024);
  FarPtr a = GetMem(3);
  FarPtr b = GetMem(100);
  FarPtr c = GetMem(8);
  // Sizes round up to multiples of 8: 3 becomes 8, 100 becomes 104 and 8 stays, 120 bytes in all.
  EXPECT_EQ(MemAvail(), start - 8 - 104 - 8);
  FreeMem(b, 100);
  EXPECT_EQ(MaxAvail(), start - 8 - 104 - 8);  // the tail is the largest block
  // The middle block is already free, so a has to merge with the hole after it, and c with the
  // hole before it and the tail behind it.
  FreeMem(a, 3);
  FreeMem(c, 8);
  EXPECT_EQ(MemAvail(), start);
  EXPECT_EQ(MaxAvail(), start);  // all merged into one block again
  EXPECT_TRUE(TryGetMem(start + 1).IsNull());
}

// Asks for 8 bytes more than are free. GetMem then ends the program with an error, where TryGetMem
// returns null, so this has to run inside RunProgram.
void FillHeap() { GetMem(MemAvail() + 8); }

TEST_F(Core, HeapOverflowIsRunTimeError203) {
  EXPECT_EQ(RunProgram(FillHeap), 203);
  EXPECT_FALSE(ErrorAddr.IsNull());
}

std::vector<int> g_order;
ExitProcedure g_saved_a, g_saved_b;
void ExitA() {
  ExitProc = g_saved_a;
  g_order.push_back(1);
}
void ExitB() {
  // The saved link goes back before the Halt, because Halt continues with whatever ExitProc holds;
  // left pointing here, the chain would not get on to ExitA.
  ExitProc = g_saved_b;
  g_order.push_back(2);
  Halt(7);  // a Halt inside an exit procedure continues the chain with its code
}
void ChainTwoAndEnd() {
  g_saved_a = ExitProc;
  ExitProc = ExitA;
  g_saved_b = ExitProc;
  ExitProc = ExitB;
  // ExitB runs first and replaces this 3 with its 7, which is the code RunProgram returns.
  Halt(3);
}

TEST_F(Core, ExitChainRunsLastChainedFirst) {
  g_order.clear();
  EXPECT_EQ(RunProgram(ChainTwoAndEnd), 7);
  EXPECT_EQ(g_order, (std::vector<int>{2, 1}));
}

int g_ticks = 0;
void CountTick(Regs&) {
  ++g_ticks;
  // End of interrupt to the master controller; without it the timer line stays in service and no
  // second tick arrives.
  OutB(0x20, 0x20);
}

// Each port's device is looked up once and kept: a device attached or detached later must
// still be found, or no longer, at a port read before the change.
TEST_F(Core, PortsFollowTheDevicesAttachedAndDetached) {
  struct Latch : PortDevice {
    uint8_t value = 0x5A;
    bool Claims(uint16_t port) const override { return port == 0x300; }
    uint8_t In8(uint16_t) override { return value; }
    void Out8(uint16_t, uint8_t v) override { value = v; }
  } latch;
  EXPECT_EQ(InB(0x300), 0xFF);  // no device: the bus reads all ones
  EXPECT_EQ(InW(0x300), 0xFFFF);
  OutB(0x300, 0x12);  // and a write goes nowhere
  AttachDevice(&latch);
  EXPECT_EQ(InB(0x300), 0x5A);
  OutB(0x300, 0x12);
  EXPECT_EQ(InB(0x300), 0x12);
  EXPECT_EQ(InB(0x301), 0xFF);
  DetachDevice(&latch);
  EXPECT_EQ(InB(0x300), 0xFF);
  AttachDevice(&latch);
  EXPECT_EQ(InB(0x300), 0x12);
  // The bus holds the address of a local object, so it must be detached before the test returns.
  DetachDevice(&latch);
}

TEST_F(Core, APlainRegisterIsReachedByTheBusItselfAtAnyPortsCostAndTraced) {
  struct Card : PortDevice {
    uint8_t select = 0;
    int calls = 0;
    bool Claims(uint16_t port) const override { return port == 0x310 || port == 0x311; }
    uint8_t In8(uint16_t port) override {
      ++calls;
      // EEh marks a read of 310h that reached the device; the bus answering by itself gives the
      // masked register instead.
      return port == 0x310 ? 0xEE : 0x77;
    }
    void Out8(uint16_t, uint8_t) override { ++calls; }
    // Hands the bus a pointer to the register and the bits it keeps: E5h written through mask 1Fh
    // is stored as 05h. A null return leaves the port to In8 and Out8.
    uint8_t* PlainRegister(uint16_t port, uint8_t& mask) override {
      if (port != 0x310) return nullptr;
      mask = 0x1F;
      return &select;
    }
  } card;
  std::vector<PortAccess> trace;
  SetPortTrace([&trace](const PortAccess& a) { trace.push_back(a); });
  AttachDevice(&card);
  const Time before = Now();
  OutB(0x310, 0xE5);
  EXPECT_EQ(card.select, 0x05);
  EXPECT_EQ(InB(0x310), 0x05);
  EXPECT_EQ(InB(0x311), 0x77);
  EXPECT_EQ(card.calls, 1);  // only the other port reached the device
  EXPECT_EQ(Now() - before, 3 * cost::kPortAccess);
  EXPECT_EQ(InW(0x310), 0x77EE);  // words go to the device, byte by byte
  // The word read is traced as one access, after the three byte accesses.
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_TRUE(trace[0].write);
  // The trace shows the value as written, before the mask.
  EXPECT_EQ(trace[0].value, 0xE5);
  EXPECT_EQ(trace[1].value, 0x05);
  // The trace function refers to a local vector, so it is removed before that goes away.
  SetPortTrace({});
  DetachDevice(&card);
  // The direct path to the register has to end with the detach: this write must not reach select.
  OutB(0x310, 0x1F);
  EXPECT_EQ(InB(0x310), 0xFF);
  EXPECT_EQ(card.select, 0x05);
}

TEST_F(Core, TimerInterruptsArriveAtTheDivisorRate) {
  struct Case {
    uint16_t loaded;
    uint32_t divisor;
    int ticks_per_second;
  } cases[] = {{1191, 1191, 1002}, {65535, 65535, 18}, {0, 65536, 18}};
  // The PIT runs at about 1193182 Hz, so 1191 gives some 1002 ticks a second. A loaded 0 counts as
  // 65536, the slowest rate at about 18.2.
  for (const Case& c : cases) {
    Boot(MachineSettings{});
    g_ticks = 0;
    SetVector(0x08, CodeAddress(CountTick));
    // Channel 0, low byte then high byte, mode 3; the two writes to port 40h must follow in that
    // order.
    OutB(0x43, 0x36);
    OutB(0x40, uint8_t(c.loaded));
    OutB(0x40, uint8_t(c.loaded >> 8));
    Time start = Now();
    WaitUntil(start + Seconds(1));
    EXPECT_NEAR(g_ticks, c.ticks_per_second, 1) << c.loaded;
    EXPECT_EQ(ThePit().Divisor(), c.divisor) << c.loaded;
  }
}

Volatile<int> g_flag;
void SetFlag(Regs&) {
  g_flag = 42;
  OutB(0x20, 0x20);
}

TEST_F(Core, ADueInterruptIsTakenBeforeTheLoadThatFindsIt) {
  g_flag.Set(0);
  SetVector(0x09, CodeAddress(SetFlag));
  ThePic().Out8(0x21, 0xB8);
  ScheduleAt(Now() + Micros(10), [] { TheKeyboardController().Feed(0x1E); });
  int loads = 0;
  while (g_flag == 0) ++loads;  // the loop ends only because the load is a window
  // Loads of 30 ns fit some 333 times into 10 us, so the loop must really have turned until the
  // event.
  EXPECT_GT(loads, 100);
  EXPECT_EQ(g_flag.Peek(), 42);
}

// An interrupt taken between the exchange's read and its store would have its 42 overwritten
// unseen.
TEST_F(Core, AnExchangeTakesADueInterruptBeforeItAndCostsAStore) {
  g_flag.Set(7);
  SetVector(0x09, CodeAddress(SetFlag));
  ThePic().Out8(0x21, 0xB8);
  ScheduleAt(Now() + 1, [] { TheKeyboardController().Feed(0x1E); });
  const Time start = Now();
  EXPECT_EQ(g_flag.Exchange(0), 42);  // what the handler stored, never the 7 before it
  EXPECT_EQ(g_flag.Peek(), 0);
  EXPECT_EQ(Now() - start, cost::kVolatileAccess);
}

TEST_F(Core, APollLoopGoesStraightToTheEventThatEndsIt) {
  g_flag.Set(0);
  SetVector(0x09, CodeAddress(SetFlag));
  Time due = Now() + Seconds(2);
  ScheduleAt(due, [] { TheKeyboardController().Feed(0x1E); });
  long loads = 0;
  while (g_flag == 0) ++loads;
  EXPECT_LT(loads, 100000);  // two seconds of 30 ns loads would be 66 million
  // The jump must land on the event, neither before it nor well past it.
  EXPECT_GE(Now(), due);
  EXPECT_LT(Now(), due + Micros(10));
}

int g_taken = 0;
void CountTaken(Regs&) {
  ++g_taken;
  OutB(0x20, 0x20);
}
void RaiseKeyboardLine(Regs&) { ThePic().Raise(1); }

// Between two interrupts a window only moves the clock, by a quick path: whatever gives the
// next window more to do must close that path at once.
TEST_F(Core, AWindowTakesWhatBecameDueJustBeforeIt) {
  SetVector(0x09, CodeAddress(CountTaken));
  SetVector(0x60, CodeAddress(RaiseKeyboardLine));
  const struct {
    const char* change;
    void (*make)();
  } cases[] = {
      {"a request", [] { ThePic().Raise(1); }},
      {"STI with a request waiting",
       [] {
         DisableInterrupts();
         ThePic().Raise(1);
         // A window with interrupts off leaves the request waiting, so that enabling them is the
         // only change the next window sees.
         Spend(1);
         EnableInterrupts();
       }},
      {"POPF with a request waiting",
       [] {
         DisableInterrupts();
         ThePic().Raise(1);
         Spend(1);
         // Bit 9, 0200h, is the interrupt flag, so this has the effect of STI.
         WriteFlags(ReadFlags() | 0x0200);
       }},
      {"a service call that raises a request",
       [] {
         Regs r;
         Intr(0x60, r);
       }},
      {"an event sooner than the next", [] { ScheduleAt(Now() + 1, [] { ++g_taken; }); }},
  };
  // Static, because the lambdas below are plain function pointers and cannot capture it.
  static Volatile<int> shared;
  const struct {
    const char* window;
    void (*take)();
  } windows[] = {{"Spend", [] { Spend(cost::kConsoleChar); }},
                 {"a shared load", [] { (void)int(shared); }}};
  for (const auto& w : windows) {
    for (const auto& c : cases) {
      Spend(1);  // the quick path open
      g_taken = 0;
      c.make();
      // The change itself must not take the interrupt or run the event; that is left to the next
      // window.
      EXPECT_EQ(g_taken, 0) << c.change;
      w.take();
      EXPECT_EQ(g_taken, 1) << c.change << ", then " << w.window;
    }
  }
}

int g_slave_hits = 0;
void Irq11(Regs&) {
  ++g_slave_hits;
  // A slave line is in service on both controllers, so both need an end of interrupt for InService
  // to return to 0.
  OutB(0xA0, 0x20);
  OutB(0x20, 0x20);
}

TEST_F(Core, SlaveLinesNeedBothMasksOpenAndBlockUntilAcknowledged) {
  g_slave_hits = 0;
  SetVector(0x73, CodeAddress(Irq11));
  ThePic().Raise(11);
  Poll();
  EXPECT_EQ(g_slave_hits, 0);  // masked at A1h
  OutB(0xA1, 0xF7);
  Poll();
  EXPECT_EQ(g_slave_hits, 1);
  EXPECT_EQ(ThePic().InService(), 0);
}

TEST_F(Core, UnacknowledgedHandlerBlocksItsLine) {
  int hits = 0;
  static int* counter;
  counter = &hits;
  // No end of interrupt is sent, so only the first of about nine ticks in half a second gets
  // through. The static pointer gives the captureless lambda access to hits.
  SetVector(0x08, CodeAddress([](Regs&) { ++*counter; }));
  WaitUntil(Now() + Seconds(0.5));
  EXPECT_EQ(hits, 1);
}

TEST_F(Core, FlagsModelTellsProcessorClasses) {
  struct Case {
    CpuClass cls;
    bool high_nibble_stuck_on, iopl_settable, ac_settable;
  } cases[] = {
      {CpuClass::k8086, true, false, false},
      {CpuClass::k80286, false, false, false},
      {CpuClass::k80386, false, true, false},
      {CpuClass::k80486, false, true, true},
  };
  for (const Case& c : cases) {
    SetCpuClass(c.cls);
    WriteFlags(ReadFlags() & 0x0FFF);
    EXPECT_EQ((ReadFlags() & 0xF000) == 0xF000, c.high_nibble_stuck_on);
    WriteFlags(ReadFlags() | 0x7000);
    // On the 8086 these bits read as ones whatever is written, so seeing them set does not count
    // as settable there.
    EXPECT_EQ((ReadFlags() & 0x7000) != 0 && !c.high_nibble_stuck_on, c.iopl_settable);
    // Bit 18 is the alignment check flag, which the 80486 introduced.
    WriteFlags(ReadFlags() | 0x40000);
    EXPECT_EQ((ReadFlags() & 0x40000) != 0, c.ac_settable);
  }
}

int g_break_loops;
Volatile<int> g_never;
// Nothing stores into g_never, so only the break can end this loop. The break has to be taken at
// the very first load, which leaves g_break_loops at 0.
void LoopUntilBreak() {
  Spend(1);  // the clock's quick path open
  RequestUserBreak();
  g_break_loops = 0;
  while (g_never == 0) ++g_break_loops;
}

// Events put on the clock in one batch run exactly as if scheduled one by one, among the
// events already there: those at the same time run in the order they were scheduled.
TEST_F(Core, EventsScheduledInOneBatchRunAsIfScheduledOneByOne) {
  const Time t[] = {Now() + 30, Now() + 10, Now() + 20};
  for (bool batched : {false, true}) {
    Boot(MachineSettings{});
    std::string order;
    auto note = [&order](char c) { return [&order, c] { order += c; }; };
    ScheduleAt(t[0], note('a'));
    ScheduleAt(t[1], note('b'));
    std::vector<std::pair<Time, std::function<void()>>> timed;
    timed.emplace_back(t[1], note('1'));
    timed.emplace_back(t[1], note('2'));
    timed.emplace_back(t[2], note('3'));
    timed.emplace_back(t[0], note('4'));
    timed.emplace_back(t[0] + 5, note('5'));
    if (batched) {
      ScheduleInOrder(std::move(timed));
    } else {
      for (auto& [at, fn] : timed) ScheduleAt(at, std::move(fn));
    }
    ScheduleAt(t[1], note('c'));
    ScheduleAt(t[0], note('d'));
    WaitUntil(t[0] + 10);
    // At +10 come b, 1, 2, c in scheduling order, at +20 comes 3, at +30 a, 4, d, and at +35 comes
    // 5. A batch put ahead of or behind all other events would break the ties differently.
    EXPECT_EQ(order, "b12c3a4d5") << (batched ? "batched" : "one by one");
  }
}

TEST_F(Core, UserBreakEndsTheProgramAt255) {
  EXPECT_EQ(RunProgram(LoopUntilBreak), 255);
  EXPECT_EQ(g_break_loops, 0);
}

}  // namespace
}  // namespace pc
