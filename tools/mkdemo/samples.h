// The demo song's instruments, synthesized in code.
#pragma once

#include <vector>

#include "song.h"

namespace mkdemo {

// Sample numbers in the song.
enum Instrument { kKick = 1, kSnare, kHiHat, kBass, kPadMajor, kPadMinor, kLead };

// The table note at which a tonal instrument sounds the MIDI note `midi`.
int NoteFor(Instrument inst, int midi);
// The table note at which a drum is played: the one it was synthesized for.
int DrumNote(Instrument inst);

// All instruments, sample 1 first.
std::vector<Sample> SynthesizeSamples();

}  // namespace mkdemo
