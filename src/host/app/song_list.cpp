/*
 * Sets up the options of one run from a word of the list and decides after it whether the next one
 * starts.
 */
#include "host/app/song_list.h"

#include <filesystem>

#include "host/app/list_expansion.h"
#include "host/app/output_names.h"
#include "input/keyboard.h"

namespace host {

namespace {

constexpr int kUserBreakCode = 255;

}  // namespace

void ForListItem(const std::string& word, Options& options, RunContext& context) {
  std::error_code ec;
  if (std::filesystem::is_directory(word, ec)) {
    options.machine.args.clear();
    context.host_cwd = std::filesystem::absolute(word, ec).string();
  } else {
    options.machine.args = {word};
  }
  // Overwrites the %n, so each word needs options that still hold it.
  NameOutputs(options, SongName(word));
}

bool ListGoesOn(int code) { return code != kUserBreakCode && QuitFlag.Peek() == 0; }

}  // namespace host
