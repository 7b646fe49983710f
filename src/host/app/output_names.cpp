/*
 * Fills the song's name into the output paths of an Options and, ahead of a list, works out which
 * paths its runs would write so that a clash is refused. Both go through Outputs, which hands out
 * pointers to the path fields, so an option added there is named and checked alike. The check
 * works on copies and leaves the caller's %n in place.
 */
#include "host/app/output_names.h"

#include <filesystem>
#include <map>
#include <utility>

#include "host/app/list_expansion.h"
#include "host/files/wav_writer.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// One pass from left to right: a name that itself holds %n is put in as it stands and not expanded
// again.
std::string WithName(const std::string& pattern, const std::string& name) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "%n") == 0) {
      out += name;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

struct Output {
  const char* option;
  std::string* path;
};

// The pointers lead into options, so they hold only while it lives and its shots are not added to
// or removed.
std::vector<Output> Outputs(Options& options) {
  std::vector<Output> outputs = {{"--wav", &options.wav_path},
                                 {"--flac", &options.flac_path},
                                 {"--stems", &options.stems_path},
                                 {"--video", &options.video_path},
                                 {"--dump", &options.dump_path},
                                 {"--png", &options.png_path},
                                 {"--record-keys", &options.record_keys_path}};
  for (Shot& shot : options.shots) outputs.push_back({"--shot", &shot.path});
  return outputs;
}

// One name for each file, however the path reaches it.
std::string FileKey(const std::string& path) {
  // weakly_canonical resolves links in the part of the path that exists, so it also serves an
  // output not yet written.
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return fs::path(path).lexically_normal().string();
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  return (ec ? absolute.lexically_normal() : canonical).string();
}

}  // namespace

void NameOutputs(Options& options, const std::string& name) {
  for (const Output& output : Outputs(options)) *output.path = WithName(*output.path, name);
}

bool CheckOutputNames(const Options& options, const std::vector<std::string>& words,
                      std::string& error) {
  Options pattern = options;
  if (words.size() > 1) {
    for (const Output& output : Outputs(pattern)) {
      if (!output.path->empty() && output.path->find("%n") == std::string::npos) {
        error = "several files write " + std::string(output.option) + " '" + *output.path +
                "' in turn: put %n (the song's name) in it";
        return false;
      }
    }
  }
  // Each file, with the word and the option that write it.
  std::map<std::string, std::pair<const std::string*, const char*>> written;
  for (const std::string& word : words) {
    Options run = options;
    if (!word.empty()) NameOutputs(run, SongName(word));
    for (const Output& output : Outputs(run)) {
      if (output.path->empty() || (output.path == &run.wav_path && *output.path == kStandardOutput))
        continue;
      // try_emplace leaves an earlier entry alone, so at tells who claimed the file first: with
      // --wav %n.wav, two words whose SongName is x meet at x.wav.
      auto [at, fresh] = written.try_emplace(FileKey(*output.path), &word, output.option);
      if (fresh) continue;
      const auto& [other_word, other_option] = at->second;
      // Addresses are compared, not text: the same song listed twice is two words and gets the
      // second message.
      if (other_word == &word) {
        error = std::string(other_option) + " and " + output.option + " would both write '" +
                *output.path + "'";
      } else {
        error = "'" + *other_word + "' and '" + word + "' would both write '" + *output.path + "'";
      }
      return false;
    }
  }
  return true;
}

}  // namespace host
