// Several songs or folders on the command line: one run of the PC each, in turn.
#pragma once

#include <string>
#include <vector>

#include "host/options/options.h"
#include "host/run/headless_run.h"

namespace host {

// The options and context of the run for one word of the list: a song is the program's
// command-line file; a folder is where the file selector starts. %n in the output files'
// names becomes the song's name without its extension.
void ForListItem(const std::string& word, Options& options, RunContext& context);

// Whether the list goes on after a run that ended with code: not after the user break or
// Alt-X, which end the whole list.
bool ListGoesOn(int code);

}  // namespace host
