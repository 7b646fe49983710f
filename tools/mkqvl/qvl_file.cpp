/*
 * Serialises pictures and named entries into little-endian byte blocks: a picture's block can
 * serve as an entry's data, and the library joins such data and indexes it in a trailing
 * directory.
 */
#include "qvl_file.h"

#include <stdexcept>

namespace mkqvl {
namespace {

void Put16(Bytes& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

Bytes PictureEntry(const Picture& pic, const Palette* palette) {
  // The sign tests come first, so the casts to size_t never see a negative size.
  if (pic.width < 1 || pic.height < 1 || size_t(pic.width) * size_t(pic.height) > 0xFFFF ||
      pic.pixels.size() != size_t(pic.width) * size_t(pic.height)) {
    throw std::invalid_argument("a picture must hold 1 to 65535 pixels");
  }
  Bytes out;
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, pic.width - 1);
  Put16(out, pic.height - 1);
  Put16(out, 0);
  out.push_back(palette ? 0 : 1);
  out.resize(20, 0);
  if (palette) {
    for (const auto& rgb : *palette) {
      for (uint8_t c : rgb) out.push_back(uint8_t(c & 0x3F));
    }
    // 256 × 3 colour bytes and these 32 zeros make the 800-byte block.
    out.resize(out.size() + 32, 0);
  }
  Bytes codes = EncodePixels(pic.pixels);
  out.insert(out.end(), codes.begin(), codes.end());
  return out;
}

Bytes LibraryFile(const std::vector<LibraryEntry>& entries) {
  Bytes out = {'Q', 'V', 'L', 0, 1, 0};
  Bytes body, dir;
  // Data starts right after the 14-byte header. Once the loop has added each entry's size, the
  // same counter marks where the directory begins: entries of 100 and 50 bytes put it at 164.
  uint32_t offset = 14;
  for (const LibraryEntry& e : entries) {
    if (e.name.size() > 12) throw std::invalid_argument("entry name longer than 12: " + e.name);
    Put32(dir, offset);
    Put32(dir, uint32_t(e.data.size()));
    dir.push_back(uint8_t(e.name.size()));
    for (size_t i = 0; i < 12; ++i) dir.push_back(i < e.name.size() ? uint8_t(e.name[i]) : 0);
    body.insert(body.end(), e.data.begin(), e.data.end());
    offset += uint32_t(e.data.size());
  }
  Put32(out, uint32_t(entries.size()));
  Put32(out, offset);
  out.insert(out.end(), body.begin(), body.end());
  out.insert(out.end(), dir.begin(), dir.end());
  return out;
}

}  // namespace mkqvl
