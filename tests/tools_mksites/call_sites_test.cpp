/*
 * Feeds small source texts to the call finder and compares the function, order and line it reports
 * for each call. A helper turns the results into one string, so a missing, extra or misplaced call
 * shows up in a single comparison. The last test fixes the text of the generated table rows.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "call_sites.h"

namespace {

// Each call becomes "function#order@line " with a trailing space, which the expected strings must
// have too.
std::string Sites(const std::string& source) {
  std::istringstream in(source);
  std::string all;
  for (const mksites::CallSite& s : mksites::FindCalls("x/y.cpp", in, "Raise")) {
    all += s.function + "#" + std::to_string(s.order) + "@" + std::to_string(s.line) + " ";
  }
  return all;
}

TEST(CallSites, EachCallHasItsFunctionAndItsOrderThere) {
  const std::string source =
      "[[noreturn]] void Raise(int code);\n"              // 1: a declaration
      "static_assert(sizeof(int) == 4);\n"                // 2
      "void LoadSong(const char* name,\n"                 // 3: a definition over two lines
      "              int size) {\n"                       // 4
      "  if (size < 0) Raise(30);\n"                      // 5
      "  // Raise(1) in a comment is no call\n"           // 6
      "  NoRaise(2);\n"                                   // 7: another function
      "  if (!name) Raise(31);  // Raise(3)\n"            // 8
      "}\n"                                               // 9
      "namespace {\n"                                     // 10
      "bool Pick(int n) {\n"                              // 11
      "  auto check = [](int k) { if (k) Raise(k); };\n"  // 12: in a lambda, still Pick's
      "  check(n);\n"                                     // 13
      "  return true;\n"                                  // 14
      "}\n";
  // The order restarts at 1 in each function, so Pick's call is #1 after LoadSong's two. The two
  // lines put in front below turn 5, 8 and 12 into 7, 10 and 14 but leave the orders alone.
  EXPECT_EQ(Sites(source), "LoadSong#1@5 LoadSong#2@8 Pick#1@12 ");
  // Lines added above or between calls move their lines only.
  EXPECT_EQ(Sites("// a new first line\n\n" + source), "LoadSong#1@7 LoadSong#2@10 Pick#1@14 ");
}

TEST(CallSites, RowsAreInitialisers) {
  EXPECT_EQ(mksites::TableRows({{"song/mod_loader.cpp", 140, "LoadMod", 1}, {"a.cpp", 7, "F", 2}}),
            "{\"song/mod_loader.cpp\", 140, \"LoadMod\", 1},\n{\"a.cpp\", 7, \"F\", 2},\n");
}

}  // namespace
