#include "util/errors.h"

#include <string_view>

#include "platform/core/cpu.h"
#include "platform/rtl/runtime.h"
#include "util/error_texts.h"

pc::PString<80> ErrorMsg;
uint16_t ErrorNum = 0;
pc::FarPtr ErrorAt{};

namespace {

struct ErrorSite {
  const char* file;  // below the sources' root
  unsigned line;
  const char* function;
  unsigned order;  // among the function's calls
};

// Every RaiseError call of the program, as the build finds them in its sources.
constexpr ErrorSite ErrorSites[] = {
#include "util/error_sites.inc"
};

bool NamesFile(std::string_view path, std::string_view file) {
  return path.size() > file.size() && path.substr(path.size() - file.size()) == file &&
         (path[path.size() - file.size() - 1] == '/' ||
          path[path.size() - file.size() - 1] == '\\');
}

// A call's address follows the function it stands in and its order there, so that edits
// elsewhere do not move it; a call the program does not make (a test's) keeps its line.
pc::FarPtr ReturnAddress(const std::source_location& at) {
  for (const ErrorSite& site : ErrorSites) {
    if (site.line == at.line() && NamesFile(at.file_name(), site.file))
      return pc::CallAddress(at.file_name(), site.function, site.order);
  }
  return pc::CallSite(at);
}

}  // namespace

void RaiseError(uint16_t UnitCode, uint16_t ErrorCode, std::source_location at) {
  ErrorAt = ReturnAddress(at);
  // The loader's refusal of a busy pattern slot carries its own status text.
  if (UnitCode == 252 && ErrorCode == 252)
    ErrorMsg = "Pattern already in use.";
  else
    ErrorMsg = ErrorText(ErrorCode);
  ErrorNum = ErrorCode;
  pc::Halt(UnitCode);
}
