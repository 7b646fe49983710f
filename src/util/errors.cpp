#include "util/errors.h"

#include "platform/rtl/runtime.h"
#include "util/error_texts.h"

pc::PString<80> ErrorMsg;
uint16_t ErrorNum = 0;
pc::FarPtr ErrorAt{};

void RaiseError(uint16_t UnitCode, uint16_t ErrorCode, std::source_location at) {
  ErrorAt = pc::CallSite(at);
  // The loader's refusal of a busy pattern slot carries its own status text.
  if (UnitCode == 252 && ErrorCode == 252)
    ErrorMsg = "Pattern already in use.";
  else
    ErrorMsg = ErrorText(ErrorCode);
  ErrorNum = ErrorCode;
  pc::Halt(UnitCode);
}
