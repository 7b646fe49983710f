// Any words as qvmod's command line, one word per line of the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/options/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      words.emplace_back();
    else
      words.back() += char(data[i]);
  }
  host::Options options;
  std::string error;
  if (host::ParseOptions(words, options, error) && options.help) host::HelpText();
  return 0;
}
