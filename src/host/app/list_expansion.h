// The words of the command line as the songs and folders they stand for: an archive is its
// songs, one after another, a playlist its entries, each as if named in its place.
#pragma once

#include <string>
#include <vector>

namespace host {

struct ExpandedList {
  std::vector<std::string> items;  // songs (host paths, into archives too) and folders
  std::vector<std::string> notes;  // a line for standard error for each thing skipped
  bool left_out = false;           // a word that gave nothing to play
};

ExpandedList ExpandList(const std::vector<std::string>& words);

// The name %n stands for: the song's file name without its extension, and without the
// compression's for a compressed file.
std::string SongName(const std::string& item);

}  // namespace host
