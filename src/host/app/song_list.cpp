#include "host/app/song_list.h"

#include <filesystem>

#include "input/keyboard.h"

namespace host {

namespace {

constexpr int kUserBreakCode = 255;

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

std::vector<std::string*> OutputPaths(Options& options) {
  std::vector<std::string*> paths = {&options.wav_path, &options.flac_path, &options.dump_path,
                                     &options.png_path, &options.record_keys_path};
  for (Shot& shot : options.shots) paths.push_back(&shot.path);
  return paths;
}

}  // namespace

void ForListItem(const std::string& word, Options& options, RunContext& context) {
  std::error_code ec;
  if (std::filesystem::is_directory(word, ec)) {
    options.machine.args.clear();
    context.host_cwd = std::filesystem::absolute(word, ec).string();
  } else {
    options.machine.args = {word};
  }
  const std::string name = std::filesystem::path(word).stem().string();
  for (std::string* path : OutputPaths(options)) *path = WithName(*path, name);
}

bool CheckList(const Options& options, std::string& error) {
  if (options.machine.args.size() < 2) return true;
  Options copy = options;
  for (const std::string* path : OutputPaths(copy)) {
    if (!path->empty() && path->find("%n") == std::string::npos) {
      error = "several files write '" + *path + "' in turn: put %n (the song's name) in it";
      return false;
    }
  }
  return true;
}

bool ListGoesOn(int code) { return code != kUserBreakCode && QuitFlag.Peek() == 0; }

}  // namespace host
