/*
 * Turns a playlist's text into numbered, classified lines in one pass. Each line is trimmed,
 * dropped if blank, and told apart as a comment, a URL or an entry; for a .pls the value is first
 * cut out of its FileN key. Entries are not looked up, so one may name a file that does not exist.
 */
#include "host/app/playlist.h"

#include "host/base/name_text.h"

namespace host {

namespace {

std::string Trimmed(const std::string& s) {
  const char* blanks = " \t\r\n";
  size_t first = s.find_first_not_of(blanks);
  // Without this return a blank string would make substr throw, as first is npos.
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool IsUrl(const std::string& s) {
  size_t colon = s.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    char c = s[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
          c == '-' || c == '.')) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsPlaylist(const std::string& file_name) {
  const std::string name = Lower(file_name);
  return EndsWith(name, ".m3u") || EndsWith(name, ".m3u8") || EndsWith(name, ".pls");
}

std::vector<PlaylistLine> ParsePlaylist(const std::string& text, bool pls) {
  std::vector<PlaylistLine> lines;
  size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a UTF-8 byte order mark
  // The number goes up on a continue too, so blank and skipped lines count.
  for (int number = 1; at < text.size(); ++number) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = Trimmed(text.substr(at, end - at));
    at = end + 1;
    if (line.empty()) continue;
    PlaylistLine l;
    l.number = number;
    if (line[0] == '#' || (pls && line[0] == ';')) {
      l.kind = PlaylistLine::kComment;
      l.text = line;
      lines.push_back(l);
      continue;
    }
    if (pls) {
      size_t eq = line.find('=');
      std::string key = Lower(Trimmed(line.substr(0, eq == std::string::npos ? 0 : eq)));
      // File12=a=b.mod splits at the first = and gives a=b.mod; [playlist], Title1=x and File=x
      // are passed over.
      if (eq == std::string::npos || key.compare(0, 4, "file") != 0 || key.size() == 4 ||
          key.find_first_not_of("0123456789", 4) != std::string::npos) {
        continue;
      }
      line = Trimmed(line.substr(eq + 1));
      if (line.empty()) continue;
    }
    l.kind = IsUrl(line) ? PlaylistLine::kUrl : PlaylistLine::kEntry;
    l.text = line;
    lines.push_back(l);
  }
  return lines;
}

}  // namespace host
