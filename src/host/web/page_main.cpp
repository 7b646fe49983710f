// qvmod in a web page: the page gives a command line, one word a line, as a shell would.
// A real-time run keeps pace with the page's sound; a headless one writes its files, as
// on Linux. The files are the page's own, in memory.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/app/song_list.h"
#include "host/keys/host_keys.h"
#include "host/run/headless_run.h"
#include "host/run/pc_run.h"
#include "host/run/realtime_pacer.h"
#include "host/screen/console_font.h"
#include "host/web/page_front.h"
#include "platform/core/machine.h"

namespace {

// Where the page keeps its files: the program's beside its font, the songs apart.
constexpr const char* kProgramDir = "/qvmod";
constexpr const char* kSongsDir = "/songs";
constexpr const char* kFontPath = "/qvmod/default8x16.psf";

EM_JS(int, PageRate, (), { return Module.qvmodPage ? Module.qvmodPage.rate() : 0; });
EM_JS(void, PageNote, (const char* text), {
  if (Module.qvmodPage) Module.qvmodPage.note(UTF8ToString(text));
});

EM_JS(void, PageSong, (const char* name), {
  if (Module.qvmodPage) Module.qvmodPage.song(UTF8ToString(name));
});

// The songs of the page's folder, by name: what n and p step through.
std::vector<std::string> FolderSongs() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kSongsDir, error)) {
    if (entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One real-time run: the song (or the file selector) heard and seen on the page.
std::optional<int> PlayOnPage(const host::Options& run, const host::RunContext& context,
                              const host::Font& font, host::HostControl* control) {
  if (!run.machine.args.empty()) PageSong(run.machine.args.front().c_str());
  host::PageAudio audio(PageRate());
  host::PageScreen screen(font, &audio);
  screen.SetHostControl(control);
  host::RealTimePacer pacer(&screen, &audio, &screen, control);
  std::string notes;
  bool output_failed = false;
  std::optional<int> code =
      host::RunOnPc(run, context, {&screen, &audio, &pacer}, notes, output_failed);
  screen.ShowPresent();
  pc::PowerOff();
  if (!notes.empty()) PageNote(notes.c_str());
  return code;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int qvmod_run(const char* command_line) {
  std::vector<std::string> words;
  std::string word;
  for (const char* c = command_line; *c; ++c) {
    if (*c != '\n') {
      word += *c;
    } else {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  host::Options options;
  std::string error;
  if (!host::ParseOptions(words, options, error)) {
    PageNote(("qvmod: " + error).c_str());
    return host::kBadCommandLine;
  }
  host::Font font;
  if (!host::LoadFont(kFontPath, font, error)) {
    PageNote(("qvmod: " + error).c_str());
    return host::kBadCommandLine;
  }
  host::RunContext context;
  context.program_dir = kProgramDir;
  context.host_cwd = kSongsDir;

  std::vector<std::string> items = options.machine.args;
  if (items.empty()) items.emplace_back();
  if (options.headless) {
    int last = 0;
    for (const std::string& item : items) {
      host::Options run = options;
      host::RunContext run_context = context;
      if (!item.empty()) host::ForListItem(item, run, run_context);
      host::RunResult result = host::HeadlessRunParsed(run, run_context);
      pc::PowerOff();
      if (!result.stderr_text.empty()) PageNote(result.stderr_text.c_str());
      last = result.exit_code;
      if (!host::ListGoesOn(last)) break;
    }
    return last;
  }
  // A song plays on through the songs folder, as a list of songs does on Linux; the
  // folder is read anew at each step, so that songs dropped meanwhile are in it.
  std::string song = items.front();
  for (;;) {
    host::Options run = options;
    host::RunContext run_context = context;
    if (!song.empty()) host::ForListItem(song, run, run_context);
    // n and p are the host's even with one song in the folder, which may grow meanwhile.
    host::HostControl control(true);
    std::optional<int> code = PlayOnPage(run, run_context, font, song.empty() ? nullptr : &control);
    int last = code ? *code : host::kBadCommandLine;
    if (!code || song.empty() || !host::ListGoesOn(last)) return last;
    std::vector<std::string> songs = FolderSongs();
    auto here = std::find(songs.begin(), songs.end(), song);
    size_t next = host::StepFrom(size_t(here - songs.begin()), control.Asked());
    // A song no longer in the folder leaves nothing to step through.
    if (here == songs.end() || next >= songs.size()) return last;
    song = songs[next];
  }
}
