// The files a run writes, named for its song, and the check that no two of them, in one
// run or in a whole list, are the same file.
#pragma once

#include <string>
#include <vector>

#include "host/options/options.h"

namespace host {

// %n in every output file's name becomes name: the song's without its extension.
void NameOutputs(Options& options, const std::string& name);

// False, with one line in error, when the list of words (songs or folders; one empty
// word for the file selector) would write a file twice: an output without %n in a list of
// several, two songs that give an output the same name, or two outputs of one run that
// are the same file.
bool CheckOutputNames(const Options& options, const std::vector<std::string>& words,
                      std::string& error);

}  // namespace host
