// A sound device's open can hang inside its library (a server that does not answer, a
// plugin out of memory): it runs on a thread of its own, and is given up on after a while
// or at the user break.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "host/audio/audio_stream.h"

namespace host {

constexpr auto kDeviceOpenLimit = std::chrono::seconds(2);

using DeviceOpen = std::function<std::unique_ptr<AudioStream>(std::string& why)>;

// What open gives, or null with the reason: its own, or that it took longer than limit,
// or that the user break came. A device that opens after all is closed on its thread.
std::unique_ptr<AudioStream> OpenWithin(DeviceOpen open, std::chrono::milliseconds limit,
                                        std::string& why);

}  // namespace host
