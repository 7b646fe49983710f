// libsndfile, loaded when a resampled or FLAC sound file is first written: qvmod plays and
// writes its WAV files without it.
#pragma once

#include <sndfile.h>

#include <string>

namespace host {

#define QVMOD_SNDFILE_FUNCTIONS(X) \
  X(open_virtual) X(close) X(command) X(set_string) X(writef_short) X(strerror)

struct SndfileLibrary {
#define QVMOD_SNDFILE_MEMBER(name) decltype(&::sf_##name) name = nullptr;
  QVMOD_SNDFILE_FUNCTIONS(QVMOD_SNDFILE_MEMBER)
#undef QVMOD_SNDFILE_MEMBER
};

// Loads the library on the first call; null, with the reason, when it cannot be loaded.
const SndfileLibrary* LoadSndfile(std::string& why);

}  // namespace host
