/*
 * Scans source text line by line, without parsing it, for lines that call one function. FindCalls
 * keeps the latest name that DefinedName returned and credits to it each indented line HasCall
 * accepts. TableRows turns the resulting sites into text.
 */
#include "call_sites.h"

#include <cctype>

namespace mksites {

namespace {

bool IdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The name before the first "(" of a line that opens a definition; empty for any other.
std::string DefinedName(const std::string& line) {
  if (line.empty() ||
      !(std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_' || line[0] == '['))
    return {};
  size_t paren = line.find('(');
  // A final ";" marks a declaration or a one-line statement, which must not replace the current
  // function.
  if (paren == std::string::npos || line.back() == ';') return {};
  size_t end = paren;
  while (end > 0 && line[end - 1] == ' ') --end;
  size_t begin = end;
  while (begin > 0 && IdentifierChar(line[begin - 1])) --begin;
  return line.substr(begin, end - begin);
}

bool HasCall(const std::string& line, const std::string& callee) {
  // With no "//" this is npos, the largest size_t, so the loop's bound admits every match.
  size_t comment = line.find("//");
  const std::string call = callee + "(";
  for (size_t at = line.find(call); at != std::string::npos && at < comment;
       at = line.find(call, at + 1)) {
    // For callee "Set", "PreSet(" is passed over because an "e" precedes the match.
    if (at == 0 || !IdentifierChar(line[at - 1])) return true;
  }
  return false;
}

}  // namespace

std::vector<CallSite> FindCalls(const std::string& file, std::istream& source,
                                const std::string& callee) {
  std::vector<CallSite> sites;
  std::string function;
  unsigned order = 0;
  unsigned number = 0;
  for (std::string line; std::getline(source, line);) {
    ++number;
    // Left in place, a CRLF file's "\r" would hide the final ";" from DefinedName.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::string name = DefinedName(line); !name.empty()) {
      function = name;
      order = 0;
      continue;
    }
    if (line.empty() || line[0] != ' ' || function.empty() || !HasCall(line, callee)) continue;
    sites.push_back({file, number, function, ++order});
  }
  return sites;
}

std::string TableRows(const std::vector<CallSite>& sites) {
  std::string rows;
  for (const CallSite& s : sites) {
    rows += "{\"" + s.file + "\", " + std::to_string(s.line) + ", \"" + s.function + "\", " +
            std::to_string(s.order) + "},\n";
  }
  return rows;
}

}  // namespace mksites
