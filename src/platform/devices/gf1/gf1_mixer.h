// The GF1's voice engine: interpolation, looping, volume ramps, the log volume and pan.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/devices/gf1/gf1.h"

namespace pc {

// Gain of a volume register value, 2^(e-16) × (1 + m/256), in 1/65536.
uint32_t Gf1VolumeGain(uint16_t volume);
// Constant-power pan: gain of one side for pan 0..15, in 1/32768.
uint32_t Gf1PanGain(uint8_t pan, bool right);

// A voice that adds nothing and does not move: stopped, its ramp too, and too quiet to hear.
bool Gf1Silent(const Gf1Voice& voice);

// Frames the voice plays up to and including the one after which it passes its end (or,
// moving down, its start); ~0 when it never does.
uint64_t Gf1FramesToBoundary(const Gf1Voice& voice);
// Whether Gf1FramesToBoundary(voice) <= frames, found without a division: the player asks
// it of its voices a thousand times a second.
bool Gf1PassesBoundaryWithin(const Gf1Voice& voice, uint64_t frames);

// Adds `frames` frames of the voices into left and right (one full-scale sample at full
// volume adds 128 × 64) and moves each voice, and its ramp, on by that many frames.
void Gf1MixVoices(Gf1Voice* voices, unsigned count, const int8_t* memory, int32_t* left,
                  int32_t* right, size_t frames);
// Moves the voices and their ramps on by `frames` frames exactly as Gf1MixVoices does,
// making no sound.
void Gf1MoveVoices(Gf1Voice* voices, unsigned count, size_t frames);

}  // namespace pc
