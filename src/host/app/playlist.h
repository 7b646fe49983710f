// Playlists: .m3u and .m3u8 (a line an entry, # for comments) and .pls (FileN=entry).
#pragma once

#include <string>
#include <vector>

namespace host {

// Whether the file's name makes it a playlist.
bool IsPlaylist(const std::string& file_name);

struct PlaylistLine {
  enum Kind { kEntry, kComment, kUrl };
  Kind kind = kEntry;
  int number = 0;    // of the line in the file, from 1
  std::string text;  // the entry as written
};

// The entries, comments and URLs of a playlist's text in the order they stand; blank lines
// and the .pls's other keys are not among them.
std::vector<PlaylistLine> ParsePlaylist(const std::string& text, bool pls);

}  // namespace host
