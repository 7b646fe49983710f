// The card's frames on the SDL2 audio device, resampled from the card's rate to the
// device's with a band-limited resampler; the device's playback position paces the run.
#pragma once

#include <memory>
#include <string>

#include "host/run/realtime_pacer.h"
#include "host/run/run_outputs.h"

namespace host {

class SdlAudio : public AudioOutput, public PlaybackClock {};

// The default device, or null with a reason when none opens.
std::unique_ptr<SdlAudio> OpenSdlAudio(std::string& why);

}  // namespace host
