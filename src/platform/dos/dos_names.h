// DOS file names: 8.3 names, the aliases of host names DOS cannot hold, wildcard matching.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc::dosname {

// The host name upper-cased when DOS can hold it so (plain ASCII 8.3); empty otherwise.
std::string Plain(std::string_view host);

// The DOS names of all host names of one directory, index for index. Names DOS holds as
// they stand keep them; the rest get NAME~n.EXT aliases numbered in the sorted order of the
// host names, so the same directory gives the same aliases on every run.
std::vector<std::string> Assign(const std::vector<std::string>& host_names);

// An alias for a host name seen alone (its directory cannot be listed): plain or NAME~1.
std::string Alone(std::string_view host);

// A path component as DOS reads it: upper case, the name cut to 8 and the extension to 3.
std::string Normalize(std::string_view typed);

// Whether a DOS name matches a pattern of ? and * in the 8 + 3 fields.
bool Matches(std::string_view dos_name, std::string_view pattern);

}  // namespace pc::dosname
