// What `qvmod --version` says.
#pragma once

namespace host {

const char* VersionText();

}  // namespace host
