#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pc::dosname {
namespace {

TEST(DosNames, HostNamesGetPlainNamesOrStableAliases) {
  std::vector<std::string> host = {
      "SONG.MOD",            // DOS holds it as it stands
      "song.mod",            // the same name in lower case: SONG.MOD is taken
      "intro.mod",           // lower case alone: just upper-cased
      "my song.mod",         // a blank
      "my songs.mod",        // the same basis, numbered after it
      "Long File Name.mod",  // long
      "a.b.c.mod",           // several dots
      "café.mod",            // non-ASCII: one '_' per character
      "README",              // no extension
      ".hidden",             // leading dot
      "x+y.module",          // an invalid character and a long extension
  };
  std::vector<std::string> want = {"SONG.MOD",     "SONG~1.MOD", "INTRO.MOD",  "MYSONG~1.MOD",
                                   "MYSONG~2.MOD", "LONGFI~1.MOD", "ABC~1.MOD", "CAF_~1.MOD",
                                   "README",       "HIDDEN~1",   "X_Y~1.MOD"};
  EXPECT_EQ(Assign(host), want);

  // The listing order of the host does not change a name.
  std::vector<std::string> reversed(host.rbegin(), host.rend());
  std::vector<std::string> got = Assign(reversed);
  std::reverse(got.begin(), got.end());
  EXPECT_EQ(got, want);
}

TEST(DosNames, AliasNumbersGrowPastNine) {
  std::vector<std::string> host;
  for (int i = 0; i < 11; ++i) host.push_back("long name " + std::to_string(100 + i) + ".mod");
  std::vector<std::string> dos = Assign(host);
  EXPECT_EQ(dos[0], "LONGNA~1.MOD");
  EXPECT_EQ(dos[8], "LONGNA~9.MOD");
  EXPECT_EQ(dos[9], "LONGN~10.MOD");
}

TEST(DosNames, PatternsMatchTheEightAndThreeFields) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"SONG.MOD", "*.MOD", true},   {"SONG.MOD", "*.*", true},     {"README", "*.*", true},
      {"README", "*.MOD", false},
      {"SONG.MO", "*.MOD", false},   {"SONG.MOD", "S?NG.MOD", true}, {"SONG.MOD", "S*", false},
      {".", "*.*", true},            {"..", "*.*", true},           {".", "*.MOD", false},
      {"SONG.MOD", "song.mod", true}, {"SONGS.MOD", "SONG.MOD", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Matches(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
  }
}

TEST(DosNames, TypedComponentsAreCutAsDosCutsThem) {
  EXPECT_EQ(Normalize("longfilename.module"), "LONGFILE.MOD");
  EXPECT_EQ(Normalize("song.mod"), "SONG.MOD");
  EXPECT_EQ(Normalize(".."), "..");
}

}  // namespace
}  // namespace pc::dosname
