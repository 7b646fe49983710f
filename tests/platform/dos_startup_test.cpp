/*
 * Checks what a program finds when DOS starts it: its environment, its command line, and the
 * interrupt vectors and calls. The tests fill in MachineSettings, call Boot, which turns them into
 * the PC's state, and then read that state back through the runtime's functions. A further Boot
 * replaces the environment of the one before, which lets one test run through a table of machines.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "dos_test_tree.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_services.h"
#include "platform/rtl/files.h"

namespace pc {
namespace {

TEST(DosEnvironment, UltrasndIsAddedOnlyWhenTheHostHasNoneAndACardIsThere) {
  // The value is built from the card's settings, with the port in hexadecimal and the interrupt in
  // decimal: port 0x24A and interrupt 5 give "24A,1,1,5,7".
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    bool gus;
    uint16_t port;
    uint8_t irq;
    bool has;
    const char* value;
  } cases[] = {
      {"default", {{"PATH", "/bin"}}, true, 0x220, 11, true, "220,1,1,11,7"},
      {"other card", {}, true, 0x24A, 5, true, "24A,1,1,5,7"},
      {"host value", {{"ULTRASND", "240,1,1,7,7"}}, true, 0x220, 11, true, "240,1,1,7,7"},
      {"empty value", {{"ULTRASND", ""}}, true, 0x220, 11, true, ""},
      {"no card", {}, false, 0x220, 11, false, ""},
      {"no card, host value",
       {{"ULTRASND", "220,1,1,11,7"}},
       false,
       0x220,
       11,
       true,
       "220,1,1,11,7"},
  };
  for (const Case& c : cases) {
    MachineSettings s;
    s.environment = c.env;
    s.gf1 = c.gus;
    s.gf1_port = c.port;
    s.gf1_irq = c.irq;
    Boot(s);
    EXPECT_EQ(HasEnv("ULTRASND"), c.has) << c.name;
    EXPECT_EQ(GetEnv("ULTRASND"), c.value) << c.name;
  }
}

TEST(DosEnvironment, AHostEnvironmentTooLargeForDosKeepsUltrasndAndThePath) {
  MachineSettings s;
  // A hundred variables of over 100 bytes come to more than 10,000 bytes. ULTRASND is added after
  // them, so cutting the list off where it overflows would lose it.
  for (int i = 0; i < 100; ++i)
    s.environment.emplace_back("VAR" + std::to_string(i), std::string(100, 'x'));
  s.environment.emplace_back("ULTRASND", "260,1,1,5,7");
  Boot(s);
  EXPECT_EQ(GetEnv("ULTRASND"), "260,1,1,5,7");
  EXPECT_EQ(GetEnv("VAR0"), std::string(100, 'x'));
  EXPECT_FALSE(HasEnv("VAR99"));
  EXPECT_EQ(ParamStr(0), "Q:\\QVMOD.EXE");
}

TEST(DosCommandLine, HostPathsBecomeDosPathsThatOpen) {
  std::string root = dostest::FreshRoot("args");
  dostest::MakeFile(root, "MUSIC/my song.mod", 1);
  dostest::MakeFile(root, "MUSIC/sub dir/Deep Tune.mod", 1);
  std::string other = dostest::MakeFile(root, "OTHER/x.mod", 1);
  MachineSettings s = dostest::Settings(root, "MUSIC");
  // Arguments 4 and 5 name one file, by its full host path and relative to the start folder, and
  // must end as the same DOS path. "missing.mod" and "-v" name no file and pass as typed.
  s.args = {"my song.mod", "missing.mod", "sub dir/Deep Tune.mod", other, "../OTHER/x.mod", "-v"};
  Boot(s);
  ASSERT_EQ(ParamCount(), 6);
  EXPECT_EQ(ParamStr(0), "Q:\\QVMOD.EXE");
  EXPECT_EQ(ParamStr(1), "MYSONG~1.MOD");
  EXPECT_EQ(ParamStr(2), "missing.mod");
  EXPECT_EQ(ParamStr(3), "SUBDIR~1\\DEEPTU~1.MOD");
  // Outside the start folder a file's folder is a drive of its own: the folders above it,
  // however big, are not listed.
  EXPECT_EQ(ParamStr(4), "E:\\X.MOD");
  EXPECT_EQ(ParamStr(5), "E:\\X.MOD");
  EXPECT_EQ(ParamStr(6), "-v");
  EXPECT_EQ(ParamStr(7), "");
  for (uint16_t i : {1, 3, 4}) {
    FileRec f;
    EXPECT_EQ(Reset(f, ParamStr(i)), 0) << ParamStr(i);
    Close(f);
  }
  EXPECT_EQ(DosPathToHost(ParamStr(4)), other);
  EXPECT_EQ(HostPathToDos(other), "C:\\OTHER\\X.MOD");
}

TEST(DosVectors, SetAndGetThroughDos) {
  Boot(MachineSettings{});
  SetIntVec(0x1C, FarPtr{0x1234, 0x5678});
  EXPECT_EQ(GetIntVec(0x1C), (FarPtr{0x1234, 0x5678}));
  Regs r;
  // Function 30h returns the DOS version, major number in AL and minor in AH: 6.22. An unknown
  // function sets carry and returns 1, invalid function.
  r.ah = 0x30;
  Intr(0x21, r);
  EXPECT_EQ(r.al, 6);
  EXPECT_EQ(r.ah, 22);
  r.ah = 0x99;
  Intr(0x21, r);
  EXPECT_TRUE(r.Carry());
  EXPECT_EQ(r.ax, 1);
}

}  // namespace
}  // namespace pc
