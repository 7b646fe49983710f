// libsoxr, loaded when the card's frames are first resampled: a machine without it
// resamples with our own filter.
#pragma once

#include <soxr.h>

#include <string>

namespace host {

#define QVMOD_SOXR_FUNCTIONS(X) X(create) X(process) X(delete) X(io_spec) X(quality_spec)

struct SoxrLibrary {
#define QVMOD_SOXR_MEMBER(name) decltype(&::soxr_##name) name##_ = nullptr;  // delete is a keyword
  QVMOD_SOXR_FUNCTIONS(QVMOD_SOXR_MEMBER)
#undef QVMOD_SOXR_MEMBER
};

// Loads the library on the first call; false when it cannot be loaded.
bool LoadSoxr();
// The loaded library's functions, once LoadSoxr has succeeded.
const SoxrLibrary& Soxr();

}  // namespace host
