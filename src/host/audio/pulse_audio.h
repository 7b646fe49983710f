// The card's frames on a PulseAudio server (or PipeWire's, which speaks its protocol),
// asked for a few times a second.
#pragma once

#include <memory>
#include <string>

#include "host/audio/audio_stream.h"

namespace host {

// A stream on the default sink, or null with a reason when no server answers.
std::unique_ptr<AudioStream> OpenPulseAudio(std::string& why);

}  // namespace host
