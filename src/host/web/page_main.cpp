// qvmod in a web page: the page gives a command line, one word a line, as a shell would.
// A real-time run keeps pace with the page's sound; a headless one writes its files, as
// on Linux. The files are the page's own, in memory.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/app/song_list.h"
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
  int last = 0;
  for (const std::string& item : items) {
    host::Options run = options;
    host::RunContext run_context = context;
    if (!item.empty()) host::ForListItem(item, run, run_context);
    if (run.headless) {
      host::RunResult result = host::HeadlessRunParsed(run, run_context);
      pc::PowerOff();
      if (!result.stderr_text.empty()) PageNote(result.stderr_text.c_str());
      last = result.exit_code;
      if (!host::ListGoesOn(last)) break;
      continue;
    }
    host::PageAudio audio(PageRate());
    host::PageScreen screen(font, &audio);
    host::RealTimePacer pacer(&screen, &audio, &screen);
    std::string notes;
    bool output_failed = false;
    std::optional<int> code =
        host::RunOnPc(run, run_context, {&screen, &audio, &pacer}, notes, output_failed);
    screen.ShowPresent();
    pc::PowerOff();
    if (!notes.empty()) PageNote(notes.c_str());
    last = code ? *code : host::kBadCommandLine;
    if (!code || !host::ListGoesOn(last)) break;
  }
  return last;
}
