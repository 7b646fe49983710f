/*
 * Splits each of the process's environment strings at its first equals sign, so A=b=c gives A and
 * b=c.
 */
#include "host/app/host_environment.h"

extern char** environ;

namespace host {

std::vector<std::pair<std::string, std::string>> HostEnvironment() {
  std::vector<std::pair<std::string, std::string>> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    env.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return env;
}

}  // namespace host
