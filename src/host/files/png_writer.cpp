/*
 * Writes an indexed picture through libpng, passing the DAC colours as the palette and the pixels
 * unchanged as rows. A libpng error jumps back to one cleanup block, which frees the structures,
 * closes the file and reports the reason. Without libpng the function just fails with a message.
 */
#include "host/files/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/base/vga_colours.h"

#if QVMOD_HAVE_PNG
#include <png.h>
#endif

namespace host {

#if !QVMOD_HAVE_PNG
// The web build has none: a Linux build always links libpng.
bool WritePng(const std::string& path, int, int, const uint8_t*,
              const std::array<pc::DacEntry, 256>&, std::string& error) {
  error = path + ": this build has no libpng, no PNG written";
  return false;
}
#else
namespace {

// libpng's own handler would print its message: the caller reports the failure instead.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Ignore(png_structp, png_const_charp) {}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const uint8_t* pixels,
              const std::array<pc::DacEntry, 256>& dac, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Cleared so that a nonzero value in the error path comes from the calls after this point.
  errno = 0;
  // The jump buffer lives in png, so setjmp runs only once both structures exist. Later errors
  // return here with a nonzero value; file, png and info are not changed in between, so they are
  // still valid to release.
  if (!info || setjmp(png_jmpbuf(png))) {
    const int why = errno;
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(file);
    error = path + ": " + (why ? std::strerror(why) : "cannot write the PNG");
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    // The colours the terminal and the window show.
    Rgb rgb = ToRgb(dac[size_t(i)]);
    palette[i] = {png_byte(rgb >> 16), png_byte(rgb >> 8), png_byte(rgb)};
  }
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  // Rows are width bytes each with no padding between them.
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + size_t(y) * width);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only now, so a full disk can first show here.
  if (std::fclose(file) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

#endif

}  // namespace host
