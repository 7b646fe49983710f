/*
 * Checks how command-line words become an Options value, without starting a run. Accepted words go
 * through Parse, which fails the test if ParseOptions refuses them, and the fields of the result
 * are then compared. Refused words are a table of cases run through one parameterized test, which
 * looks at the error text. LoopsOf and HelpText are tested on their own, the first on options that
 * Parse has made.
 */
#include <gtest/gtest.h>

#include "host/options/options.h"

namespace host {
namespace {

// For words that must be accepted. A refusal is recorded with its error text but does not stop the
// test, so the checks that follow then run on whatever was parsed.
Options Parse(const std::vector<std::string>& words) {
  Options options;
  std::string error;
  EXPECT_TRUE(ParseOptions(words, options, error)) << error;
  return options;
}

// An empty command line must give a complete machine, since no other step here fills in the
// fields.
TEST(Options, DefaultsAreThePcOfTheDesign) {
  Options o = Parse({});
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.machine.cpu, pc::CpuClass::k80486);
  EXPECT_TRUE(o.machine.vga);
  EXPECT_TRUE(o.machine.ems);
  // The version is kept with the major number in the high four bits and the minor in the low four:
  // 0x40 is 4.0, and "3.2" below becomes 0x32.
  EXPECT_EQ(o.machine.ems_version, 0x40);
  EXPECT_EQ(o.machine.ems_pages, 512);
  EXPECT_TRUE(o.machine.gf1);
  EXPECT_EQ(o.machine.gf1_kb, 1024);
  EXPECT_EQ(o.machine.heap_kb, 620);
  EXPECT_FALSE(o.has_time_limit);
  EXPECT_TRUE(o.machine.args.empty());
}

// Both spellings of the same five options go through the same checks, so a difference between them
// shows up as a failure of one round.
TEST(Options, ValuesAfterEqualsOrAsTheNextWord) {
  for (const auto& words :
       {std::vector<std::string>{"--cpu=386", "--ems=3.2:16", "--heap=300", "--gus-mem=512",
                                 "--time-limit=2.5"},
        std::vector<std::string>{"--cpu", "386", "--ems", "3.2:16", "--heap", "300", "--gus-mem",
                                 "512", "--time-limit", "2.5"}}) {
    Options o = Parse(words);
    EXPECT_EQ(o.machine.cpu, pc::CpuClass::k80386);
    EXPECT_EQ(o.machine.ems_version, 0x32);
    EXPECT_EQ(o.machine.ems_pages, 16);
    EXPECT_EQ(o.machine.heap_kb, 300);
    EXPECT_EQ(o.machine.gf1_kb, 512);
    EXPECT_TRUE(o.has_time_limit);
    EXPECT_EQ(o.time_limit, pc::Seconds(2.5));
  }
}

// Mixes both spellings in one command line, so an option that took one word too many or too few
// would upset those after it.
TEST(Options, SwitchesFilesAndShots) {
  Options o = Parse({"--headless", "--no-vga", "--no-gus", "--ems=none", "--cpu=8088", "--wav",
                     "a.wav", "--dump=a.txt", "--png", "a.png", "--shot", "1.5:s1.png",
                     "--shot=20:s2.txt", "--keys", "1:Esc"});
  EXPECT_TRUE(o.headless);
  EXPECT_FALSE(o.machine.vga);
  EXPECT_FALSE(o.machine.gf1);
  EXPECT_FALSE(o.machine.ems);
  EXPECT_EQ(o.machine.cpu, pc::CpuClass::k8088);
  EXPECT_EQ(o.wav_path, "a.wav");
  EXPECT_EQ(o.dump_path, "a.txt");
  EXPECT_EQ(o.png_path, "a.png");
  // Stops here on a wrong count, because the lines below index the list. Repeated --shot options
  // add up in the order given, each split at its colon: "1.5:s1.png" is 1.5 seconds and the path
  // s1.png.
  ASSERT_EQ(o.shots.size(), 2u);
  EXPECT_EQ(o.shots[0].at, pc::Seconds(1.5));
  EXPECT_EQ(o.shots[0].path, "s1.png");
  EXPECT_EQ(o.shots[1].path, "s2.txt");
  // The single tap "1:Esc" is stored as two entries.
  EXPECT_EQ(o.keys.size(), 2u);
}

// Words with one dash or a slash that are not known options, such as -v and /X, are kept for the
// program in their order. The "--" itself is dropped, and options may still follow a song's name
// before it.
TEST(Options, OtherWordsAreTheSongsAndFolders) {
  Options o = Parse({"song.mod", "--headless", "/X", "-v", "--", "--no-gus", "more"});
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.machine.gf1);  // after "--" it is a name
  EXPECT_EQ(o.machine.args, (std::vector<std::string>{"song.mod", "/X", "-v", "--no-gus", "more"}));
}

// The text in says need only occur somewhere in the error, so a case can give just the part that
// matters to it.
struct BadCase {
  std::vector<std::string> words;
  const char* says;
};

class OptionsRefuse : public ::testing::TestWithParam<BadCase> {};

// The error must hold no line break, not even at its end; whoever prints it adds that.
TEST_P(OptionsRefuse, WithOneClearLine) {
  Options options;
  std::string error;
  EXPECT_FALSE(ParseOptions(GetParam().words, options, error));
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Several cases sit just past a limit: 621 KB of heap where the default of 620 is accepted, 2049
// EMS pages, and 65536 loops, one more than the 16-bit count can hold. An EMS value needs a
// version with its minor number and a page count, so both "4:512" and "4.0" fail. Option names are
// case-sensitive, and an empty value after "=" is refused. A key script must be a regular file:
// reading /dev/zero would never come to an end.
INSTANTIATE_TEST_SUITE_P(
    BadWords, OptionsRefuse,
    ::testing::Values(
        BadCase{{"--fast"}, "unknown option '--fast'"}, BadCase{{"--Headless"}, "unknown option"},
        BadCase{{"--keys"}, "--keys needs a value"},
        BadCase{{"--no-gus=1"}, "--no-gus takes no value"},
        BadCase{{"--cpu=586"}, "--cpu: bad value '586'"}, BadCase{{"--cpu="}, "--cpu: bad value"},
        BadCase{{"--ems=4:512"}, "--ems: bad value"},
        BadCase{{"--ems=4.0:2049"}, "--ems: bad value"}, BadCase{{"--ems=4.0"}, "--ems: bad value"},
        BadCase{{"--ems=0.9:4"}, "--ems: bad value"},
        BadCase{{"--gus-mem=300"}, "--gus-mem: bad value"},
        BadCase{{"--gus-mem=0"}, "--gus-mem: bad value"},
        BadCase{{"--gus-mem=2048"}, "--gus-mem: bad value"},
        BadCase{{"--heap=0"}, "--heap: bad value"}, BadCase{{"--heap=621"}, "--heap: bad value"},
        BadCase{{"--heap=-5"}, "--heap: bad value"},
        BadCase{{"--time-limit=soon"}, "--time-limit: bad value"},
        BadCase{{"--time-limit=-1"}, "--time-limit: bad value"},
        BadCase{{"--shot=pic.png"}, "--shot: bad value"},
        BadCase{{"--shot=1:"}, "--shot: bad value"}, BadCase{{"--wav="}, "--wav: bad value"},
        BadCase{{"--flac="}, "--flac: bad value"}, BadCase{{"--loops=-1"}, "--loops: bad value"},
        BadCase{{"--loops=65536"}, "--loops: bad value"},
        BadCase{{"--rate=22050"}, "--rate: bad value '22050' (expected 44100 or 48000)"},
        BadCase{{"--quiet-end"}, "--quiet-end needs --time-limit"},
        BadCase{{"--keys=1:Esc 2:Bogus"}, "--keys: unknown key name 'Bogus'"},
        BadCase{{"--keys=@/"}, "--keys: '/' is not a file"},
        BadCase{{"--keys=@/dev/zero"}, "--keys: '/dev/zero' is not a file"},
        BadCase{{"--keys=@/no/such/script"}, "--keys: '/no/such/script' is not a file"}));

TEST(Options, ShortHelpAndVersionUntilTheOptionsEnd) {
  EXPECT_TRUE(Parse({"-h"}).help);
  EXPECT_TRUE(Parse({"-V"}).version);
  Options o = Parse({"--", "-h"});
  EXPECT_FALSE(o.help);
  EXPECT_EQ(o.machine.args, std::vector<std::string>{"-h"});
}

// One pass is chosen only when the run is headless, writes a WAV or FLAC file and has no --loops.
// An explicit --loops=0 must stay 0 and not be taken for an option left out, so the two have to be
// told apart after parsing.
TEST(Options, LoopsDefaultToOnePassOnlyForHeadlessSoundFiles) {
  const struct {
    std::vector<std::string> words;
    uint16_t loops;
  } cases[] = {
      {{}, 0},
      {{"--wav=a.wav"}, 0},  // in real time, as the program always did
      {{"--headless"}, 0},
      {{"--headless", "--dump=a.txt"}, 0},
      {{"--headless", "--wav=a.wav"}, 1},
      {{"--headless", "--flac=a.flac"}, 1},
      {{"--headless", "--wav=a.wav", "--loops=0"}, 0},
      {{"--loops=3"}, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LoopsOf(Parse(c.words)), c.loops) << ::testing::PrintToString(c.words);
}

// The two spaces before and the one after each name match the option's own entry in the text, not
// a mention inside a sentence or a longer name that starts the same. The names are listed by hand,
// so a new option is checked only once it is added here.
TEST(Options, HelpNamesEveryOption) {
  std::string help = HelpText();
  for (const char* name :
       {"--headless", "--window",  "--keys",   "--time-limit", "--wav",    "--dump",     "--png",
        "--shot",     "--cpu",     "--no-vga", "--ems",        "--no-gus", "--gus-mem",  "--heap",
        "--help",     "--version", "--loops",  "--rate",       "--flac",   "--quiet-end"}) {
    EXPECT_NE(help.find(std::string("  ") + name + " "), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace host
