/*
 * Writes a picture as an RGB PNG through libpng, looking up each colour index in the palette and
 * enlarging pixels row by row.
 */
#include "png_preview.h"

#include <cstdio>
#include <vector>

#include <png.h>

namespace mkqvl {

bool WritePreview(const std::string& path, const Picture& pic, const Palette& pal, int scale) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so a failure in a later png call ends in this
  // cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  int w = pic.width * scale, h = pic.height * scale;
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto& rgb = pal[pic.pixels[size_t((y / scale) * pic.width + x / scale)]];
      // Stretches 6-bit values to 8 bits: 63 becomes 255, 32 becomes 129.
      for (int k = 0; k < 3; ++k) row[size_t(x * 3 + k)] = png_byte(rgb[size_t(k)] * 255 / 63);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered data, so a full disk may show only here.
  return std::fclose(f) == 0;
}

}  // namespace mkqvl
