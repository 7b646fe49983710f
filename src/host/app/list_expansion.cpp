/*
 * Turns command-line words into a flat list of things to play, in the order given. Word decides
 * what a path is: a playlist is read line by line and its entries come back through Word one level
 * deeper, an archive becomes the songs in it, and anything else is kept as it stands. Notes and
 * the left_out mark collect in the same result, so one Expander serves all the words.
 */
#include "host/app/list_expansion.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "host/app/playlist.h"
#include "host/archives/archive_reader.h"
#include "host/archives/unpacked_files.h"
#include "host/base/name_text.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// Playlists within playlists, as deep as a collection of them plausibly goes.
constexpr int kMaxPlaylistDepth = 8;

// Which of an archive's members are songs: MOD files by either custom of naming them.
bool IsSong(const std::string& member) {
  const std::string name = Lower(fs::path(member).filename().string());
  // The length test keeps a file called just .mod from counting as a song.
  return (name.size() > 4 && name.compare(name.size() - 4, 4, ".mod") == 0) ||
         name.compare(0, 4, "mod.") == 0;
}

class Expander {
 public:
  ExpandedList out;

  void Word(const std::string& word, int depth) {
    std::error_code ec;
    const fs::path path(word);
    // Folders and paths that do not exist pass through unchanged.
    if (!fs::is_regular_file(path, ec)) {
      out.items.push_back(word);
      return;
    }
    if (IsPlaylist(path.filename().string())) return Playlist(word, depth);
    const std::string absolute = fs::absolute(path, ec).lexically_normal().string();
    UnpackedFiles& files = InstalledUnpackedFiles();
    auto unpacked = files.Look(absolute);
    std::vector<std::string> said = files.TakeNotes();
    out.notes.insert(out.notes.end(), said.begin(), said.end());
    if (unpacked && unpacked->folder) return Archive(word, absolute, *unpacked);
    // A file that would not unpack, as the notes have said; one named like an archive that
    // is none plays as it is.
    if (!unpacked && !files.Trouble(absolute).empty()) {
      Skip("qvmod: " + word + ": left out: it does not unpack");
      return;
    }
    out.items.push_back(word);
  }

 private:
  // The playlists being read at this moment, by canonical path. Each is removed when finished, so
  // a list named twice in a row is expanded twice, and only nesting is refused.
  std::set<std::string> open_playlists_;

  void Skip(const std::string& line) {
    out.notes.push_back(line);
    // The main program ends with exit code 1 for this when the runs themselves gave 0.
    out.left_out = true;
  }

  void Archive(const std::string& word, const std::string& absolute,
               const pc::hostfs::Unpacked& unpacked) {
    std::vector<std::string> songs;
    for (const auto& m : unpacked.members)
      if (IsSong(m.path)) songs.push_back(m.path);
    // Sorted by path, so the playing order does not depend on how the archive lists its members.
    std::sort(songs.begin(), songs.end());
    if (songs.empty()) Skip("qvmod: " + word + ": left out: it holds no songs");
    // The song is named as if the archive were a folder.
    for (const std::string& song : songs) out.items.push_back(absolute + "/" + song);
  }

  void Playlist(const std::string& word, int depth) {
    std::error_code ec;
    // Resolves links and relative parts, so a playlist is recognised under another spelling.
    const std::string canonical = fs::weakly_canonical(word, ec).string();
    // Command-line words have depth 0, so playlists at depths 0 to 7 are read and one at depth 8
    // is left out.
    if (depth >= kMaxPlaylistDepth || open_playlists_.count(canonical)) {
      Skip("qvmod: " + word + ": left out: a playlist within itself");
      return;
    }
    std::ifstream in(word, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Tests the file and not text, because inserting an empty file marks text as failed; an empty
    // playlist is no error.
    if (!in) {
      Skip("qvmod: " + word + ": left out: cannot be read");
      return;
    }
    open_playlists_.insert(canonical);
    const bool pls = Lower(fs::path(word).extension().string()) == ".pls";
    const fs::path folder = fs::path(word).parent_path();
    for (const PlaylistLine& line : ParsePlaylist(text.str(), pls)) {
      const std::string where =
          "qvmod: " + word + ":" + std::to_string(line.number) + ": skipped: ";
      if (line.kind == PlaylistLine::kComment) {
        out.notes.push_back(where + "a comment");
      } else if (line.kind == PlaylistLine::kUrl) {
        out.notes.push_back(where + "a URL, " + line.text);
      } else {
        fs::path entry(line.text);
        // Relative entries count from the playlist's folder, not the current one.
        if (entry.is_relative()) entry = folder / entry;
        // Checked here because Word would keep a missing path as an item.
        if (!fs::exists(entry, ec)) {
          out.notes.push_back(where + line.text + ": no such file");
        } else {
          Word(entry.string(), depth + 1);
        }
      }
    }
    open_playlists_.erase(canonical);
  }
};

}  // namespace

ExpandedList ExpandList(const std::vector<std::string>& words) {
  Expander expander;
  for (const std::string& word : words) expander.Word(word, 0);
  return expander.out;
}

std::string SongName(const std::string& item) {
  // Drops the last extension only, so a.b.mod gives a.b.
  return fs::path(NameInside(fs::path(item).filename().string())).stem().string();
}

}  // namespace host
