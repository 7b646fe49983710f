// The PC's screen saved to files: the text screen as a dump, mode 13h as a PNG.
#pragma once

#include <string>

namespace host {

// Each returns false with a one-line reason in error.
bool WriteDump(const std::string& path, std::string& error);
bool WriteScreenPng(const std::string& path, std::string& error);  // mode 13h only
// Whether the PC is in mode 13h or has shown a frame of it.
bool GraphicsScreenShown();
// Mode 13h now, or else the last mode-13h frame shown; none shown: no file.
bool WriteLastGraphicsPng(const std::string& path, std::string& error);
// A PNG in mode 13h, a dump otherwise.
bool WriteShot(const std::string& path, std::string& error);

}  // namespace host
