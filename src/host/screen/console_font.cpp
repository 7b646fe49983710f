/*
 * Reads a whole PSF font into memory, checks it and copies out 256 glyphs in code page 437 order.
 * The header gives the sizes, the glyphs follow, and a Unicode table after them, if present,
 * becomes a map from character to glyph. The font is written only after the checks have passed, so
 * a failure leaves it as it was and sets the error text.
 */
#include "host/screen/console_font.h"

#if QVMOD_HAVE_ZLIB
#include <zlib.h>
#else
#include <cstdio>
#endif

#include <map>
#include <vector>

#include "host/screen/cp437.h"

namespace host {

namespace {

#if QVMOD_HAVE_ZLIB
bool ReadAll(const std::string& path, std::vector<uint8_t>& data) {
  gzFile f = gzopen(path.c_str(), "rb");  // reads plain files as they are
  if (!f) return false;
  uint8_t buf[8192];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  // gzread gives 0 at the end and a negative number on an error, so the last n tells which ended
  // the loop.
  bool ok = n == 0;
  gzclose(f);
  return ok;
}
#else
// Without zlib the font must be unpacked already.
bool ReadAll(const std::string& path, std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  // fread gives 0 both at the end and on an error; only ferror tells them apart.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}
#endif

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Decodes one UTF-8 character at p (PSF2 tables), advancing p.
uint32_t Utf8(const uint8_t*& p, const uint8_t* end) {
  // The caller makes sure that p is before end. C3 A9 gives one more byte: C3 keeps its low five
  // bits, 3, and 3 << 6 | 29h is E9h. A character cut off by the end gives the bits read so far.
  uint32_t c = *p++;
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (more) c &= 0x3F >> more;
  for (; more > 0 && p < end; --more) c = c << 6 | (*p++ & 0x3F);
  return c;
}

}  // namespace

bool LoadFont(const std::string& path, Font& font, std::string& error) {
  std::vector<uint8_t> d;
  if (!ReadAll(path, d)) {
    error = "cannot read the font '" + path + "'";
    return false;
  }
  auto bad = [&](const char* why) {
    error = "the font '" + path + "' " + why;
    return false;
  };
  size_t glyph_count = 0, glyph_bytes = 0, header = 0, width = 8, height = 0;
  bool psf2 = false, has_table = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    glyph_count = (d[2] & 0x01) ? 512 : 256;
    has_table = d[2] & 0x02;
    // PSF1 glyphs are 8 wide, one byte a row, so the height is also the size in bytes.
    height = glyph_bytes = d[3];
    header = 4;
  } else if (d.size() >= 32 && Le32(d.data()) == 0x864AB572) {
    psf2 = true;
    header = Le32(&d[8]);
    has_table = Le32(&d[12]) & 1;
    glyph_count = Le32(&d[16]);
    glyph_bytes = Le32(&d[20]);
    height = Le32(&d[24]);
    width = Le32(&d[28]);
  } else {
    return bad("is not a PSF font");
  }
  // At least 256 glyphs, as a code without a table entry is used as a glyph number itself.
  if (width != 8 || height != kGlyphRows || glyph_bytes != kGlyphRows || glyph_count < 256) {
    return bad("does not have 8 x 16 glyphs");
  }
  size_t table = header + glyph_count * glyph_bytes;
  // This bounds the glyph copies below: both the codes and the glyph numbers from the table stay
  // under glyph_count.
  if (d.size() < table) return bad("is cut short");

  // Unicode character to glyph, from the table after the glyphs.
  std::map<uint32_t, size_t> glyph_of;
  if (has_table) {
    const uint8_t* p = d.data() + table;
    const uint8_t* end = d.data() + d.size();
    size_t glyph = 0;
    bool in_sequence = false;
    while (p < end && glyph < glyph_count) {
      uint32_t u;
      if (psf2) {
        // FFh ends a glyph's list and FEh starts a sequence; neither occurs in UTF-8, so both are
        // tested before decoding.
        if (*p == 0xFF) {
          ++p;
          ++glyph;
          in_sequence = false;
          continue;
        }
        if (*p == 0xFE) {
          ++p;
          in_sequence = true;
          continue;
        }
        u = Utf8(p, end);
      } else {
        if (p + 2 > end) break;
        u = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        p += 2;
        if (u == 0xFFFF) {
          ++glyph;
          in_sequence = false;
          continue;
        }
        if (u == 0xFFFE) {
          in_sequence = true;
          continue;
        }
      }
      // The characters of a sequence stand for one glyph together, not each alone, so they are
      // passed over. When two glyphs claim a character, emplace keeps the first.
      if (!in_sequence) glyph_of.emplace(u, glyph);
    }
  }
  for (size_t code = 0; code < 256; ++code) {
    size_t glyph = code;
    if (has_table) {
      auto it = glyph_of.find(kCp437[code]);
      if (it != glyph_of.end()) glyph = it->second;
    }
    const uint8_t* g = &d[header + glyph * glyph_bytes];
    std::copy(g, g + kGlyphRows, font.glyphs[code].begin());
  }
  return true;
}

}  // namespace host
