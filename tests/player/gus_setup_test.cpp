/*
 * Runs the card's start-up modules as a program on a freshly booted machine, once per ULTRASND
 * setting, and checks the lines shown, the base port found and the interrupt hooks. StartModules
 * copies what it sees into globals while the program is still running. The tests compare those
 * copies after RunProgram returns, when the vectors and the interrupt mask are back to their
 * earlier values.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/cpu.h"
#include "platform/core/machine.h"
#include "platform/core/ports.h"
#include "platform/devices/gf1/gf1.h"
#include "platform/rtl/runtime.h"
#include "player/gus_irq.h"
#include "player/player_timer.h"
#include "song/mod_record.h"
#include "support/screen_text.h"
#include "ultrasound/gf1_registers.h"
#include "ultrasound/gus_heap.h"
#include "ultrasound/gus_setup.h"

namespace {

const std::vector<std::string> kMissing = {
    "No ULTRASND environment variable settings were found.",
    "The ULTRASND environment variable must be set in order for this",
    "program to determine the UltraSound's IRQ setting."};
const std::vector<std::string> kBad = {"Error in ULTRASND environment settings.",
                                       "Check the settings in your AUTOEXEC.BAT file."};

// Filled inside the running program, because the hooks are already given back when RunProgram
// returns.
std::vector<std::string> g_lines;
uint16_t g_base, g_irq;
pc::FarPtr g_vector08, g_card_vector;
uint8_t g_mask21, g_maskA1;

void StartModules() {
  GusHeapStart();
  GusModStart();
  g_lines = screen::Rows();
  g_base = GUSBase;
  g_irq = GUSIrq;
  g_vector08 = pc::GetVector(0x08);
  g_card_vector = pc::GetVector(0x73);
  g_mask21 = pc::InB(0x21);
  g_maskA1 = pc::InB(0xA1);
}

// Without a value the machine has neither the variable nor the card; with one, the card sits at
// the given port, which may differ from the port named in the value.
pc::MachineSettings WithUltrasnd(std::optional<std::string> value, uint16_t port = 0x220) {
  pc::MachineSettings s;
  s.gf1_port = port;
  if (value)
    s.environment = {{"ULTRASND", *value}};
  else
    s.gf1 = false;
  return s;
}

// The port is text because the message shows it in upper case: 22a in the variable comes out as
// 22A.
std::vector<std::string> Detected(const std::string& port, int irq) {
  return {
      "UltraSound with 1024K detected at address " + port + "h, IRQ " + std::to_string(irq) + ".",
      "1024K UltraSound memory available."};
}

TEST(GusSetup, UltrasndVariantsGiveTheirLines) {
  struct Case {
    std::optional<std::string> value;
    uint16_t card_port;
    std::vector<std::string> lines;
    uint16_t base;
  } cases[] = {
      {"220,1,1,11,7", 0x220, Detected("220", 11), 0x220},
      {"240,5,5,5,5", 0x240, Detected("240", 5), 0x240},
      {"0220,1,1,11,7", 0x220, Detected("220", 11), 0x220},
      {"22a,1,1,11,7", 0x22A, Detected("22A", 11), 0x22A},
      {"220,1,1, 11,7", 0x220, Detected("220", 11), 0x220},
      {"220,1,1,+11", 0x220, Detected("220", 11), 0x220},
      {"220,1,1,$B,7", 0x220, Detected("220", 11), 0x220},
      {"220h,1,1,11,7", 0x220, kBad, 0},
      {" 220,1,1,11,7", 0x220, kBad, 0},
      {"220", 0x220, kBad, 0},
      {"220,1,1,11 ,7", 0x220, kBad, 0},
      {"220,1,1,x,7", 0x220, kBad, 0},
      {",1,1,11,7", 0x220, kBad, 0},
      {"220,1,1,0,7", 0x220, kBad, 0},  // the timer's line
      {"220,1,1,1,7", 0x220, kBad, 0},  // the keyboard's
      {"220,1,1,9,7", 0x220, kBad, 0},  // a line the card cannot signal on
      {"220,1,1,16,7", 0x220, kBad, 0},
      {"220,1,1,-5,7", 0x220, kBad, 0},
      {"240,1,1,11,7", 0x220, {}, 0},  // no card at that port
      {"", 0x220, kMissing, 0},
      {std::nullopt, 0x220, kMissing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? "ULTRASND=" + *c.value : "no card, no variable");
    pc::Boot(WithUltrasnd(c.value, c.card_port));
    // Rows already on the screen after boot are skipped, so only the program's own lines are
    // compared.
    const int rows_before = int(screen::Rows().size());
    // A rejected setting still ends the program with code 0; only the lines and the base tell it
    // apart.
    EXPECT_EQ(pc::RunProgram(StartModules), 0);
    const std::vector<std::string> lines(g_lines.begin() + rows_before, g_lines.end());
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(g_base, c.base);
  }
}

TEST(GusSetup, CardLineAndTimerAreHookedAndGivenBack) {
  pc::Boot(WithUltrasnd("220,1,1,11,7"));
  const pc::FarPtr old08 = pc::GetVector(0x08), old73 = pc::GetVector(0x73);
  const uint8_t mask21 = pc::InB(0x21), maskA1 = pc::InB(0xA1);
  ASSERT_NE(maskA1 & 0x08, 0);
  EXPECT_EQ(pc::RunProgram(StartModules), 0);
  EXPECT_EQ(g_card_vector, pc::CodeAddress(GUS_IRQHandler));
  EXPECT_EQ(g_maskA1, maskA1 & ~0x08);
  EXPECT_EQ(g_mask21, mask21);
  EXPECT_EQ(g_vector08, pc::CodeAddress(PlayerTimerHandler));
  EXPECT_EQ(pc::GetVector(0x73), old73);
  EXPECT_EQ(pc::InB(0xA1), maskA1);
  EXPECT_EQ(pc::GetVector(0x08), old08);
  // The variable holds one less than the number of voices the card reports, 31 for 32.
  EXPECT_EQ(ActiveVoices, 31);
  EXPECT_EQ(pc::TheGf1()->ActiveVoices(), 32u);
}

}  // namespace
