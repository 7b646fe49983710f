// The foreground's port traffic as short texts: "323<0A" (byte out), "324<<0246" (word out),
// "325>AA" (byte in), "324>>4000" (word in). Handlers' accesses are left out.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/ports.h"

class PortTrace {
 public:
  PortTrace() {
    pc::SetPortTrace([this](const pc::PortAccess& a) {
      if (a.in_handler) return;
      char text[24];
      std::snprintf(text, sizeof text, a.word ? "%X%s%04X" : "%X%s%02X", a.port,
                    a.write ? (a.word ? "<<" : "<") : (a.word ? ">>" : ">"), a.value);
      lines.push_back(text);
    });
  }
  ~PortTrace() { pc::SetPortTrace({}); }
  void Clear() { lines.clear(); }

  std::vector<std::string> lines;
};

// The seven reads of port 300h in one GUS_Delay.
inline std::vector<std::string> DelayReads(int delays) {
  return std::vector<std::string>(size_t(7 * delays), "300>FF");
}

inline std::vector<std::string> operator+(std::vector<std::string> a,
                                          const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
