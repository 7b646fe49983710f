/*
 * Checks how host file names become DOS names of eight and three characters, and how typed names
 * and patterns are read. Assign names a whole folder at once; it is held against a fixed list and,
 * for larger and random folders, against FirstAliases, a slow and simple version of the same
 * rules. FirstAliases calls Plain from the code under test, so a mistake in Plain can show in the
 * fixed lists but not in that comparison. The functions work on their arguments alone, so no PC is
 * booted and no file is made.
 */
#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <set>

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
  // "my song.mod" loses its blank and gives MYSONG~1. "my songs.mod" is cut to the same six
  // letters to make room for the tail, so it takes ~2. In "a.b.c.mod" the last dot alone starts
  // the extension, and the others are dropped.
  std::vector<std::string> want = {"SONG.MOD",     "SONG~1.MOD",   "INTRO.MOD", "MYSONG~1.MOD",
                                   "MYSONG~2.MOD", "LONGFI~1.MOD", "ABC~1.MOD", "CAF_~1.MOD",
                                   "README",       "HIDDEN~1",     "X_Y~1.MOD"};
  EXPECT_EQ(Assign(host), want);

  // The listing order of the host does not change a name.
  std::vector<std::string> reversed(host.rbegin(), host.rend());
  std::vector<std::string> got = Assign(reversed);
  std::reverse(got.begin(), got.end());
  EXPECT_EQ(got, want);
}

TEST(DosNames, AliasNumbersGrowPastNine) {
  std::vector<std::string> host;
  // Numbers from 100 to 110 have the same length, so byte order is list order and dos[9] is the
  // tenth alias. Its tail is one character longer, so LONGNA is cut to LONGN.
  for (int i = 0; i < 11; ++i) host.push_back("long name " + std::to_string(100 + i) + ".mod");
  std::vector<std::string> dos = Assign(host);
  EXPECT_EQ(dos[0], "LONGNA~1.MOD");
  EXPECT_EQ(dos[8], "LONGNA~9.MOD");
  EXPECT_EQ(dos[9], "LONGN~10.MOD");
}

// The aliases as they were first made, trying every tail from ~1 on for each name: the
// faster assignment must give every folder the same aliases.
std::vector<std::string> FirstAliases(const std::vector<std::string>& host_names) {
  auto alias_chars = [](std::string_view part) {
    std::string out;
    for (char ch : part) {
      auto c = uint8_t(ch);
      // UTF-8 continuation bytes are dropped and the lead byte becomes '_', so a character of
      // several bytes leaves one '_': C3 A9 gives "_".
      if (c == ' ' || c == '.' || (c >= 0x80 && c < 0xC0)) continue;
      char u = ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch;
      bool dos = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                 (u != 0 && std::strchr("!#$%&'()-@^_`{}~", u));
      out += dos ? u : '_';
    }
    return out;
  };
  auto with_tail = [&](std::string_view host, int n) {
    while (!host.empty() && host.front() == '.') host.remove_prefix(1);
    size_t dot = host.rfind('.');
    std::string base = alias_chars(host.substr(0, dot));
    // Without a dot, dot + 1 wraps to 0 and would take the whole name as its extension, hence the
    // test for npos.
    std::string ext =
        dot == std::string_view::npos ? "" : alias_chars(host.substr(dot + 1)).substr(0, 3);
    if (base.empty()) base = "_";
    std::string tail = "~" + std::to_string(n);
    // The tail takes its room from the eight characters: ~9 leaves six of the base, ~10 five and
    // ~100 four.
    std::string name = base.substr(0, 8 - tail.size()) + tail;
    return ext.empty() ? name : name + "." + ext;
  };
  std::vector<std::string> dos(host_names.size());
  std::set<std::string> taken;
  for (size_t i = 0; i < host_names.size(); ++i) {
    // Names already in DOS form are settled first, so that no other name can take them, wherever
    // they stand in the list. An entry left empty in dos marks a name still to be served by the
    // loop below.
    if (!host_names[i].empty() && Plain(host_names[i]) == host_names[i])
      taken.insert(dos[i] = host_names[i]);
  }
  // Indexes are sorted instead of the names, so each result stays at the place of its host name
  // while the names are served in byte order.
  std::vector<size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });
  for (size_t i : order) {
    if (!dos[i].empty()) continue;
    std::string plain = Plain(host_names[i]);
    if (!plain.empty() && !taken.count(plain)) {
      dos[i] = plain;
    } else {
      for (int n = 1;; ++n) {
        dos[i] = with_tail(host_names[i], n);
        if (!taken.count(dos[i])) break;
      }
    }
    taken.insert(dos[i]);
  }
  return dos;
}

std::vector<std::string> Numbered(const std::string& head, int count, const std::string& tail) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(head + std::to_string(i) + tail);
  return names;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<std::string> RandomFolder(unsigned seed, int count) {
  std::mt19937 random(seed);
  // The last two bytes form one UTF-8 character but are drawn singly, so broken sequences occur
  // too. The generator's numbers are fixed by the C++ standard, so a seed gives the same folder on
  // every run.
  const std::string chars = "aAbB~._ 1-\xc3\xa9";
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    std::string name = "longna";
    for (size_t n = random() % 9; n > 0; --n) name += chars[random() % chars.size()];
    names.push_back(name);
  }
  return names;
}

TEST(DosNames, AliasesAreThoseTheyHaveAlwaysBeen) {
  const std::vector<std::vector<std::string>> folders = {
      Numbered("longname_", 150, ".mod"),  // tails past 9 and past 99 cut the kept part
      Joined({Numbered("abcdefg", 12, ".mod"), Numbered("abcdeXg", 12, ".mod"),
              Numbered("abcdefg", 12, ".xm")}),
      Joined({{"LONGNA~1.MOD", "LONGNA~3.MOD", "LONGN~10.MOD", "longna~2.mod", "Longna~2.mod"},
              Numbered("Long name ", 20, ".mod")}),  // plain names that look like aliases
      {"Song.mod", "song.mod", "SONG.MOD", "sOng.mod", ".song.mod", "..mod", "song", "song.mo d",
       "s.m.o.d"},
      Joined({Numbered("\xc3\xa9t\xc3\xa9 ", 15, ".mod"), Numbered("_t_", 15, ".mod"),
              Numbered(".", 15, "")}),
      RandomFolder(1, 3000),
      RandomFolder(2, 3000),
  };
  for (const auto& folder : folders)
    EXPECT_EQ(Assign(folder), FirstAliases(folder)) << folder.front();
}

TEST(DosNames, PatternsMatchTheEightAndThreeFields) {
  // Name and pattern are compared field by field, padded with blanks. "S*" has an empty extension
  // field and so misses SONG.MOD, while the '*' after the dot in "*.*" also accepts the blank
  // extension of README.
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"SONG.MOD", "*.MOD", true},
      {"SONG.MOD", "*.*", true},
      {"README", "*.*", true},
      {"README", "*.MOD", false},
      {"SONG.MO", "*.MOD", false},
      {"SONG.MOD", "S?NG.MOD", true},
      {"SONG.MOD", "S*", false},
      {".", "*.*", true},
      {"..", "*.*", true},
      {".", "*.MOD", false},
      {"SONG.MOD", "song.mod", true},
      {"SONGS.MOD", "SONG.MOD", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Matches(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
  }
}

TEST(DosNames, TypedComponentsAreCutAsDosCutsThem) {
  // A typed name is just cut to eight and three characters. It gets no ~ tail, unlike a long host
  // name in Assign.
  EXPECT_EQ(Normalize("longfilename.module"), "LONGFILE.MOD");
  EXPECT_EQ(Normalize("song.mod"), "SONG.MOD");
  EXPECT_EQ(Normalize(".."), "..");
}

}  // namespace
}  // namespace pc::dosname
