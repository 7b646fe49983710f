// The card's frames on SDL2's audio device, which takes them a small buffer at a time.
#pragma once

#include <memory>
#include <string>

#include "host/audio/audio_stream.h"

namespace host {

// The default device, or null with a reason when none opens.
std::unique_ptr<AudioStream> OpenSdlAudio(std::string& why);

}  // namespace host
