// mksites OUT CALLEE ROOT FILE...: the table of every call of CALLEE in the FILEs (paths
// below ROOT), written to OUT only when it changes, so that what includes it is not
// rebuilt for nothing.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "call_sites.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: mksites OUT CALLEE ROOT FILE...\n";
    return 2;
  }
  const std::string out = argv[1], callee = argv[2], root = argv[3];
  std::string table =
      "// Made by the build: every call of " + callee + " in the program's sources.\n";
  for (int i = 4; i < argc; ++i) {
    std::ifstream source(root + "/" + argv[i]);
    if (!source) {
      std::cerr << "mksites: cannot read " << root << "/" << argv[i] << "\n";
      return 1;
    }
    table += mksites::TableRows(mksites::FindCalls(argv[i], source, callee));
  }
  std::ifstream old(out, std::ios::binary);
  std::stringstream old_text;
  old_text << old.rdbuf();
  if (old && old_text.str() == table) return 0;
  std::ofstream written(out, std::ios::binary | std::ios::trunc);
  written << table;
  return written.good() ? 0 : 1;
}
