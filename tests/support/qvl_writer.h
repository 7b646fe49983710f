// Writes small resource libraries and picture entries for tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvl {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, int32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

struct Entry {
  std::string name;
  Bytes data;
};

// The 14-byte header, the entries' data, then the directory. EntryCount and DirOffset
// can be forced to make broken headers; by default they describe the entries.
struct Library {
  Library(std::vector<Entry> e = {}) : entries(std::move(e)) {}
  std::vector<Entry> entries;
  std::optional<int32_t> entry_count;
  std::optional<int32_t> dir_offset;
  Bytes trailing;  // bytes after the directory

  Bytes Build() const {
    Bytes out(6, 'Q');
    Bytes body;
    Bytes dir;
    int32_t offset = 14;
    for (const Entry& e : entries) {
      Put32(dir, offset);
      Put32(dir, int32_t(e.data.size()));
      dir.push_back(uint8_t(e.name.size()));
      for (size_t i = 0; i < 12; ++i) dir.push_back(i < e.name.size() ? uint8_t(e.name[i]) : 0);
      body.insert(body.end(), e.data.begin(), e.data.end());
      offset += int32_t(e.data.size());
    }
    Put32(out, entry_count.value_or(int32_t(entries.size())));
    Put32(out, dir_offset.value_or(offset));
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), dir.begin(), dir.end());
    out.insert(out.end(), trailing.begin(), trailing.end());
    return out;
  }
};

// A picture entry: the 20-byte header giving the extent, the palette block when one is
// given (800 bytes), then the pixel codes as they stand.
inline Bytes Picture(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const Bytes& codes,
                     const Bytes* palette = nullptr) {
  Bytes out;
  Put16(out, x1);
  Put16(out, y1);
  Put16(out, x2);
  Put16(out, y2);
  Put16(out, 0);
  out.push_back(palette ? 0 : 1);
  out.resize(20, 0);
  if (palette) out.insert(out.end(), palette->begin(), palette->end());
  out.insert(out.end(), codes.begin(), codes.end());
  return out;
}

// Run-length codes for pixels: runs for FFh and for repeats of four or more.
inline Bytes Encode(const Bytes& pixels) {
  Bytes out;
  for (size_t i = 0; i < pixels.size();) {
    size_t n = 1;
    while (i + n < pixels.size() && pixels[i + n] == pixels[i] && n < 255) ++n;
    if (n >= 4 || pixels[i] == 0xFF) {
      out.insert(out.end(), {0xFF, pixels[i], uint8_t(n)});
    } else {
      out.insert(out.end(), pixels.begin() + long(i), pixels.begin() + long(i + n));
    }
    i += n;
  }
  return out;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace qvl
