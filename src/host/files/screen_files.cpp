/*
 * Saves the emulated screen by its current video mode: text cells become a dump, mode 13h pixels a
 * PNG. The VGA device is read afresh on each call, and its kept last frame stands in once the
 * program has left mode 13h.
 */
#include "host/files/screen_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/files/png_writer.h"
#include "host/screen/text_screen.h"
#include "platform/devices/vga.h"

namespace host {

namespace {

constexpr uint8_t kMode13h = 0x13;

}  // namespace

bool WriteDump(const std::string& path, std::string& error) {
  std::string text = DumpText(ReadTextCells(), pc::Now());
  FILE* file = std::fopen(path.c_str(), "wb");
  // A failed open short-circuits the write, and a short write counts as failure; the file is
  // closed in either case.
  bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file && std::fclose(file) != 0) ok = false;
  if (!ok) error = path + ": " + std::strerror(errno);
  return ok;
}

bool WriteScreenPng(const std::string& path, std::string& error) {
  const pc::Vga& vga = pc::TheVga();
  if (vga.Mode() != kMode13h) {
    error = path + ": the screen is not in mode 13h, no PNG written";
    return false;
  }
  return WritePng(path, pc::kGraphicsWidth, pc::kGraphicsHeight, vga.Pixels(), vga.Dac(), error);
}

bool GraphicsScreenShown() {
  return pc::TheVga().Mode() == kMode13h || pc::TheVga().LastFrame().has_value();
}

bool WriteLastGraphicsPng(const std::string& path, std::string& error) {
  const pc::Vga& vga = pc::TheVga();
  // The live screen wins over the kept frame.
  if (vga.Mode() == kMode13h) return WriteScreenPng(path, error);
  const auto& frame = vga.LastFrame();
  if (!frame) {
    error = path + ": no mode 13h screen was shown, no PNG written";
    return false;
  }
  // The frame's own palette goes with its pixels, since the current DAC may have changed since.
  return WritePng(path, pc::kGraphicsWidth, pc::kGraphicsHeight, frame->pixels.data(), frame->dac,
                  error);
}

bool WriteShot(const std::string& path, std::string& error) {
  return pc::TheVga().Mode() == kMode13h ? WriteScreenPng(path, error) : WriteDump(path, error);
}

}  // namespace host
