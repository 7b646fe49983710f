/*
 * Builds the version text at compile time, without a trailing newline.
 */
#include "host/options/version.h"

namespace host {

const char* VersionText() { return "qvmod " QVMOD_VERSION; }

}  // namespace host
