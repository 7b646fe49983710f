// The calls of one function in C++ sources, each with the function it stands in and its
// order there, so that a call keeps its place however the lines around it move.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace mksites {

struct CallSite {
  std::string file;
  unsigned line = 0;
  std::string function;
  unsigned order = 0;  // 1 for the function's first call
};

// The calls of `callee` in one source: a definition starts at a line that begins in the
// first column and names its function before its first "("; calls stand on indented lines,
// outside "//" comments.
std::vector<CallSite> FindCalls(const std::string& file, std::istream& source,
                                const std::string& callee);

// The sites as rows of a C++ initialiser: {"file", line, "function", order},
std::string TableRows(const std::vector<CallSite>& sites);

}  // namespace mksites
