// Any bytes as terminal input, with and without the kitty protocol. Keys do not depend on
// how the terminal's reads cut the bytes: all at once and byte by byte decode alike.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/keys/terminal_keys.h"

namespace {

std::vector<host::TerminalInput> Decode(bool kitty, const std::string& bytes, size_t piece) {
  host::TerminalKeyDecoder decoder;
  decoder.SetKitty(kitty);
  const host::HostClock::time_point now{};
  std::vector<host::TerminalInput> out;
  for (size_t i = 0; i < bytes.size(); i += piece)
    decoder.Feed(std::string_view(bytes).substr(i, piece), now, out);
  decoder.Expire(now + host::kEscTimeout, out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool kitty = in.ConsumeBool();

  // Reads of any length at any pace, the Esc timeout falling anywhere between them.
  host::TerminalKeyDecoder decoder;
  decoder.SetKitty(kitty);
  host::HostClock::time_point now{};
  std::vector<host::TerminalInput> out;
  std::string all;
  while (in.remaining_bytes() > 0) {
    std::string read = in.ConsumeRandomLengthString(64);
    all += read;
    decoder.Feed(read, now, out);
    now += std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 40));
    if (in.ConsumeBool()) decoder.Expire(now, out);
  }

  if (Decode(kitty, all, all.size() + 1) != Decode(kitty, all, 1)) std::abort();
  return 0;
}
