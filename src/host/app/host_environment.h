// The process's environment, as a DOS environment takes it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace host {

// Each NAME=VALUE of the process, in its order.
std::vector<std::pair<std::string, std::string>> HostEnvironment();

}  // namespace host
