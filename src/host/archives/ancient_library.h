// libancient, the decompressor of the Amiga packers, loaded when a packed module is first
// met: qvmod plays ordinary files without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct AncientLibrary {
  // The library is C++: its class's members are reached by their mangled names, each as a
  // plain function whose first argument is the object, which is how the C++ ABI calls them.
  void (*construct)(void* self, const uint8_t* packed, size_t size, bool exact_size_known,
                    bool verify) = nullptr;
  void (*destroy)(void* self) = nullptr;
  std::optional<size_t> (*raw_size)(const void* self) = nullptr;
  std::vector<uint8_t> (*decompress)(void* self, bool verify) = nullptr;
};

// Loads the library on the first call; null, with the reason, when it cannot be loaded.
const AncientLibrary* LoadAncient(std::string& why);

// The bytes packed holds, when it unpacks and checks and says beforehand that it holds no
// more than limit; false, with the reason, otherwise.
bool AncientUnpack(const AncientLibrary& ancient, const std::vector<uint8_t>& packed, size_t limit,
                   std::vector<uint8_t>& out, std::string& why);

}  // namespace host
