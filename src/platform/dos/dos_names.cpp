#include "platform/dos/dos_names.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <set>

namespace pc::dosname {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool DosChar(char c) {
  c = Upper(c);
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr);
}

std::string UpperAll(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

// The characters of a host name part that can go into an alias: blanks and dots dropped,
// every other character DOS cannot hold (a UTF-8 sequence counts once) becomes '_'.
std::string AliasChars(std::string_view part) {
  std::string out;
  for (char ch : part) {
    auto c = uint8_t(ch);
    if (c == ' ' || c == '.') continue;
    if (c >= 0x80 && c < 0xC0) continue;  // UTF-8 continuation byte
    out += DosChar(ch) ? Upper(ch) : '_';
  }
  return out;
}

// The parts of an alias a host name gives: its base and extension as DOS can hold them.
struct AliasParts {
  std::string base, ext;
};

AliasParts PartsOf(std::string_view host) {
  while (!host.empty() && host.front() == '.') host.remove_prefix(1);
  size_t dot = host.rfind('.');
  AliasParts p;
  p.base = AliasChars(host.substr(0, dot));
  p.ext = dot == std::string_view::npos ? "" : AliasChars(host.substr(dot + 1)).substr(0, 3);
  if (p.base.empty()) p.base = "_";
  return p;
}

std::string WithTail(const AliasParts& p, int n) {
  std::string tail = "~" + std::to_string(n);
  std::string name = p.base.substr(0, 8 - tail.size()) + tail;
  return p.ext.empty() ? name : name + "." + p.ext;
}

int Digits(int n) { return int(std::to_string(n).size()); }

int Pow10(int digits) {
  int p = 1;
  while (digits-- > 0) p *= 10;
  return p;
}

void Split(std::string_view name, std::string_view& base, std::string_view& ext) {
  if (name == "." || name == "..") {
    base = name;
    ext = {};
    return;
  }
  size_t dot = name.find('.');
  base = name.substr(0, dot);
  ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

bool FieldMatches(std::string_view value, std::string_view pattern, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    char p = i < pattern.size() ? Upper(pattern[i]) : ' ';
    if (p == '*') return true;
    char v = i < value.size() ? Upper(value[i]) : ' ';
    if (p != '?' && p != v) return false;
  }
  return true;
}

}  // namespace

std::string Plain(std::string_view host) {
  std::string_view base, ext;
  size_t dot = host.find('.');
  base = host.substr(0, dot);
  ext = dot == std::string_view::npos ? std::string_view{} : host.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return {};
  if (dot != std::string_view::npos && ext.empty()) return {};
  for (char c : base)
    if (!DosChar(c)) return {};
  for (char c : ext)
    if (!DosChar(c)) return {};
  return UpperAll(host);
}

std::vector<std::string> Assign(const std::vector<std::string>& host_names) {
  std::vector<std::string> dos(host_names.size());
  std::set<std::string> taken;
  for (size_t i = 0; i < host_names.size(); ++i) {
    if (!host_names[i].empty() && Plain(host_names[i]) == host_names[i]) {
      dos[i] = host_names[i];
      taken.insert(dos[i]);
    }
  }
  std::vector<size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });
  // Names that share the kept part of their alias try the same tails: for each such part and
  // tail length, every tail below the one noted here is taken, as names are only ever added.
  std::map<std::string, int> first_free;
  for (size_t i : order) {
    if (!dos[i].empty()) continue;
    std::string plain = Plain(host_names[i]);
    if (!plain.empty() && !taken.count(plain)) {
      dos[i] = plain;
    } else {
      AliasParts parts = PartsOf(host_names[i]);
      int n = 1;
      while (true) {
        int limit = Pow10(Digits(n));  // the first tail one digit longer
        int& from = first_free[WithTail(parts, limit / 10)];
        n = std::max(n, from);
        while (n < limit && taken.count(WithTail(parts, n))) ++n;
        from = n;
        if (n < limit) break;
      }
      dos[i] = WithTail(parts, n);
    }
    taken.insert(dos[i]);
  }
  return dos;
}

std::string Alone(std::string_view host) {
  std::string plain = Plain(host);
  return plain.empty() ? WithTail(PartsOf(host), 1) : plain;
}

std::string Normalize(std::string_view typed) {
  std::string_view base, ext;
  Split(typed, base, ext);
  if (base == "." || base == "..") return std::string(base);
  std::string out = UpperAll(base.substr(0, 8));
  if (!ext.empty()) out += "." + UpperAll(ext.substr(0, 3));
  return out;
}

bool Matches(std::string_view dos_name, std::string_view pattern) {
  std::string_view name_base, name_ext, pat_base, pat_ext;
  Split(dos_name, name_base, name_ext);
  Split(pattern, pat_base, pat_ext);
  if (pat_base == "." || pat_base == "..") return pat_base == name_base;
  return FieldMatches(name_base, pat_base, 8) && FieldMatches(name_ext, pat_ext, 3);
}

}  // namespace pc::dosname
