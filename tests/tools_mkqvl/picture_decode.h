// Reads resource libraries and picture entries as the program's loaders read them.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace qvltest {

using Bytes = std::vector<uint8_t>;

inline int32_t Get32(const Bytes& b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                 uint32_t(b[at + 3]) << 24);
}
inline int16_t Get16(const Bytes& b, size_t at) { return int16_t(b[at] | b[at + 1] << 8); }

// Pixels of run-length codes, read until the codes are used up.
inline Bytes DecodeCodes(const Bytes& codes) {
  Bytes out;
  for (size_t i = 0; i < codes.size();) {
    if (codes[i] == 0xFF) {
      if (i + 2 >= codes.size()) return {};  // a cut run: no picture
      out.insert(out.end(), codes[i + 2], codes[i + 1]);
      i += 3;
    } else {
      out.push_back(codes[i++]);
    }
  }
  return out;
}

struct Decoded {
  int width = 0, height = 0;
  bool has_palette = false;
  Bytes palette;  // 800 bytes when present
  Bytes pixels;
};

inline Decoded DecodeEntry(const Bytes& data) {
  Decoded d;
  d.width = Get16(data, 4) - Get16(data, 0) + 1;
  d.height = Get16(data, 6) - Get16(data, 2) + 1;
  d.has_palette = data[10] == 0;
  size_t codes = 20;
  if (d.has_palette) {
    d.palette.assign(data.begin() + 20, data.begin() + 820);
    codes = 820;
  }
  d.pixels = DecodeCodes(Bytes(data.begin() + long(codes), data.end()));
  return d;
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The entries of a library by name, in the first occurrence of each name.
inline std::map<std::string, Bytes> ReadLibrary(const Bytes& lib) {
  std::map<std::string, Bytes> entries;
  size_t dir = size_t(Get32(lib, 10));
  for (size_t at = dir; at + 21 <= lib.size(); at += 21) {
    size_t offset = size_t(Get32(lib, at)), size = size_t(Get32(lib, at + 4));
    std::string name(reinterpret_cast<const char*>(&lib[at + 9]), lib[at + 8]);
    entries.emplace(name, Bytes(lib.begin() + long(offset), lib.begin() + long(offset + size)));
  }
  return entries;
}

}  // namespace qvltest
